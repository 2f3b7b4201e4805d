/*
 * Wraps SQLite's C handles in move-only owners: Connection closes its handle, Statement finalizes
 * its statement and borrows the connection handle for error text and change counts, and
 * Transaction borrows a Connection and rolls back unless commit() ran. The usual path is open,
 * prepare, bind, step or run, then read columns of the current row. Every failure becomes
 * UploadError::database through error_of.
 */
#include "store/sqlite.h"

#include <sqlite3.h>

#include <limits>
#include <utility>

#include "base/utf8.h"

namespace quorvel::store::sqlite {

namespace {

// sqlite3_errmsg gives the connection's latest, more specific message; when open left no handle,
// only the generic text for rc is available.
UploadError error_of(sqlite3* db, int rc) {
  if (db != nullptr) return UploadError::database(sqlite3_errmsg(db));
  return UploadError::database(sqlite3_errstr(rc));
}

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    case SQLITE_BLOB:
      return "Blob";
    default:
      return "Null";
  }
}

}  // namespace

// ---- Connection -------------------------------------------------------------

DbResult<Connection> Connection::open(const std::filesystem::path& path, int flags, int busy_timeout_ms) {
  const std::string& native = path.native();
  // c_str() would end the name at the first NUL, so SQLite would open a shorter, different path.
  if (native.find('\0') != std::string::npos) {
    return Err(UploadError::database("Invalid path: the path contains a NUL character"));
  }
  if (!is_valid_utf8(native)) {
    return Err(UploadError::database("Invalid path: the path is not valid Unicode"));
  }
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(native.c_str(), &db, flags, nullptr);
  // SQLite may return a handle even when opening fails; its message is read first, then the handle
  // is closed.
  if (rc != SQLITE_OK) {
    UploadError err = error_of(db, rc);
    sqlite3_close(db);
    return Err(std::move(err));
  }
  // Wrapped before the busy timeout is set, so a failure there still closes the handle through the
  // destructor.
  Connection conn(db);
  if (sqlite3_busy_timeout(db, busy_timeout_ms) != SQLITE_OK) return Err(error_of(db, SQLITE_ERROR));
  return conn;
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

// The self check keeps a self-move from closing the handle it keeps; the source ends null and
// closes nothing.
Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (db_ != nullptr) sqlite3_close(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() {
  if (db_ != nullptr) sqlite3_close(db_);
}

DbStatus Connection::exec(std::string_view sql) {
  // sqlite3_exec needs NUL-terminated text, which a string_view need not have; several
  // semicolon-separated statements may run in one call.
  const std::string text(sql);
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Err(error_of(db_, rc));
  return {};
}

DbResult<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The explicit length avoids a copy; only the first statement in sql is compiled, since the tail
  // pointer is not read.
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return Err(error_of(db_, rc));
  }
  return Statement(db_, stmt);
}

bool Connection::autocommit() const { return sqlite3_get_autocommit(db_) != 0; }

// ---- Statement --------------------------------------------------------------

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

UploadError Statement::last_error() const { return error_of(db_, SQLITE_ERROR); }

UploadError Statement::type_error(int column, const char* wanted) const {
  const char* name = sqlite3_column_name(stmt_, column);
  // For example, a NULL in column 0 named value read as text gives "Invalid column type Null at
  // index: 0, name: value (expected Text)".
  return UploadError::database(std::string("Invalid column type ") +
                               type_name(sqlite3_column_type(stmt_, column)) +
                               " at index: " + std::to_string(column) + ", name: " + (name ? name : "?") +
                               " (expected " + wanted + ")");
}

DbStatus Statement::bind_text(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes now, so the view's storage may end right after
  // the call; the explicit size also keeps embedded NUL bytes.
  if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
      SQLITE_OK) {
    return Err(last_error());
  }
  return {};
}

DbStatus Statement::bind_int(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) return Err(last_error());
  return {};
}

DbStatus Statement::bind_uint(int index, std::uint64_t value) {
  // SQLite integers are signed 64-bit, so 9223372036854775808 (2^63) is refused instead of being
  // stored as a negative number.
  if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return Err(UploadError::database("Integer " + std::to_string(value) + " out of range for parameter " +
                                     std::to_string(index)));
  }
  return bind_int(index, static_cast<std::int64_t>(value));
}

DbStatus Statement::bind_null(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) return Err(last_error());
  return {};
}

DbStatus Statement::bind_optional_text(int index, const std::optional<std::string>& value) {
  return value ? bind_text(index, *value) : bind_null(index);
}

DbResult<bool> Statement::step() {
  // Any code other than a row or done, such as SQLITE_BUSY after the busy timeout or a constraint
  // failure, is an error.
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return Err(last_error());
}

DbStatus Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return Err(std::move(row).error());
    if (!*row) return {};
  }
}

DbResult<std::string> Statement::text(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return Err(type_error(column, "Text"));
  // The type check above keeps SQLite from converting a number to text; the pointer is taken
  // before the byte count, the order SQLite needs for the count to match.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const int n = sqlite3_column_bytes(stmt_, column);
  return std::string(p ? p : "", static_cast<std::size_t>(n));
}

DbResult<std::optional<std::string>> Statement::optional_text(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::optional<std::string>{};
  auto t = text(column);
  if (!t) return Err(std::move(t).error());
  return std::optional<std::string>(std::move(*t));
}

DbResult<std::int64_t> Statement::integer(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) return Err(type_error(column, "Integer"));
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

DbResult<std::uint32_t> Statement::uint32(int column) const {
  auto v = integer(column);
  if (!v) return Err(std::move(v).error());
  if (*v < 0 || *v > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) {
    return Err(UploadError::database("Integer " + std::to_string(*v) + " out of range at index " +
                                     std::to_string(column)));
  }
  return static_cast<std::uint32_t>(*v);
}

DbResult<std::uint64_t> Statement::uint64(int column) const {
  auto v = integer(column);
  if (!v) return Err(std::move(v).error());
  if (*v < 0) {
    return Err(UploadError::database("Integer " + std::to_string(*v) + " out of range at index " +
                                     std::to_string(column)));
  }
  return static_cast<std::uint64_t>(*v);
}

// Counts the connection's most recent change, not this statement's, so it must be read before
// anything else runs on the connection.
std::int64_t Statement::changes() const { return sqlite3_changes64(db_); }

// ---- Transaction ------------------------------------------------------------

DbResult<Transaction> Transaction::begin(Connection& conn) {
  if (auto st = conn.exec("BEGIN DEFERRED"); !st) return Err(std::move(st).error());
  return Transaction(&conn);
}

Transaction::Transaction(Transaction&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}

Transaction::~Transaction() {
  // SQLite can end a transaction on its own after some errors, and a ROLLBACK with none open would
  // fail, hence the autocommit() check; the result is dropped because a destructor cannot report
  // it.
  if (conn_ != nullptr && !conn_->autocommit()) (void)conn_->exec("ROLLBACK");
}

DbStatus Transaction::commit() {
  // conn_ is cleared first, so a second commit() is refused and the destructor does not roll back
  // afterwards.
  Connection* conn = std::exchange(conn_, nullptr);
  if (conn == nullptr) return Err(UploadError::database("Transaction already finished"));
  auto st = conn->exec("COMMIT");
  // A COMMIT that fails with the transaction still open, for example while busy, is rolled back;
  // the caller still gets the COMMIT error.
  if (!st && !conn->autocommit()) (void)conn->exec("ROLLBACK");
  return st;
}

// ---- Helpers ----------------------------------------------------------------

DbResult<std::int64_t> query_int(Connection& conn, std::string_view sql) {
  auto stmt = conn.prepare(sql);
  if (!stmt) return Err(std::move(stmt).error());
  auto row = stmt->step();
  if (!row) return Err(std::move(row).error());
  if (!*row) return Err(UploadError::database("Query returned no rows"));
  return stmt->integer(0);
}

}  // namespace quorvel::store::sqlite
