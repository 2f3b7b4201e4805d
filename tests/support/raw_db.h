// A second, plain SQLite connection for tests: builds old schema versions,
// plants odd rows and reads back what the product wrote, without going
// through store::Store.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace quorvel::testing {

class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "open " << path;
  }
  ~RawDb() { sqlite3_close(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void exec(const std::string& sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
      ADD_FAILURE() << "exec failed: " << (msg ? msg : "?") << "\n" << sql;
    }
    sqlite3_free(msg);
  }

  // The first column of the first row as text; none for no row or NULL.
  std::optional<std::string> text(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::optional<std::string> out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_) << "\n" << sql;
      return out;
    }
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) {
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    return out;
  }

  long long integer(const std::string& sql) { return std::stoll(text(sql).value_or("-999")); }

  // Every value of the first column.
  std::set<std::string> column(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::set<std::string> out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_) << "\n" << sql;
      return out;
    }
    while (sqlite3_step(st) == SQLITE_ROW)
      out.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
  }

  std::set<std::string> tables() { return column("SELECT name FROM sqlite_master WHERE type = 'table'"); }
  std::set<std::string> indexes() {
    return column(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_autoindex%'");
  }
  std::set<std::string> columns(const std::string& table) {
    return column("SELECT name FROM pragma_table_info('" + table + "')");
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace quorvel::testing
