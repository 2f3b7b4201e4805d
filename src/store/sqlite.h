// A small RAII layer over the SQLite C API for the local database: a
// connection, a prepared statement and a transaction that rolls back unless it
// was committed. Every failure is an UploadError Database carrying SQLite's own
// message (or our text for a value of the wrong type or range). None of these
// objects is thread-safe; the Store's lock keeps other threads off them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "store/upload_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quorvel::store::sqlite {

class Statement;

class Connection {
 public:
  // Opens `path` with `flags` (SQLITE_OPEN_*) and sets the busy timeout. A
  // path that is not valid UTF-8 or holds a NUL character is refused.
  static DbResult<Connection> open(const std::filesystem::path& path, int flags, int busy_timeout_ms);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();  // closes the connection

  // Runs one batch of statements without results.
  DbStatus exec(std::string_view sql);
  DbResult<Statement> prepare(std::string_view sql);
  // True when no transaction is open.
  bool autocommit() const;
  sqlite3* raw() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// One prepared statement; finalized when it goes away. Parameters are 1-based
// (?1, ?2, ...); columns are 0-based.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  DbStatus bind_text(int index, std::string_view value);
  DbStatus bind_int(int index, std::int64_t value);
  // An unsigned value above INT64_MAX is refused ("out of range").
  DbStatus bind_uint(int index, std::uint64_t value);
  DbStatus bind_null(int index);
  DbStatus bind_optional_text(int index, const std::optional<std::string>& value);

  // One step: true when a row is ready, false when the statement is done.
  DbResult<bool> step();
  // Steps until done; for statements without rows.
  DbStatus run();

  // Column reads of the current row; each checks the storage type.
  DbResult<std::string> text(int column) const;
  DbResult<std::optional<std::string>> optional_text(int column) const;
  DbResult<std::int64_t> integer(int column) const;
  DbResult<std::uint32_t> uint32(int column) const;  // must fit 0 .. UINT32_MAX
  DbResult<std::uint64_t> uint64(int column) const;  // must not be negative

  // Rows changed by the last INSERT, UPDATE or DELETE of the connection.
  std::int64_t changes() const;

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  UploadError last_error() const;
  UploadError type_error(int column, const char* wanted) const;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// "BEGIN DEFERRED" on construction through begin(); commit() runs "COMMIT"
// (and "ROLLBACK" when the commit failed inside the transaction); a
// transaction that was never committed is rolled back when it goes away.
class Transaction {
 public:
  static DbResult<Transaction> begin(Connection& conn);
  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  DbStatus commit();

 private:
  explicit Transaction(Connection* conn) : conn_(conn) {}
  Connection* conn_ = nullptr;  // null once finished
};

// Prepares, binds nothing, and reads one integer from the first row.
DbResult<std::int64_t> query_int(Connection& conn, std::string_view sql);

}  // namespace quorvel::store::sqlite
