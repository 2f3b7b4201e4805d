// The operations of the repository IdempotencyRecords on `idempotency_keys`.
#include "store/idempotency_records.h"

#include <string>
#include <utility>

#include "store/db_try.h"
#include "store/row_binder.h"
#include "store/row_reader.h"
#include "store/store.h"

namespace quorvel::store {

namespace {

// Shared by both upsert methods, and the caller already holds the store's lock. On a key already
// present only status and updated_at change, so the first operation, meeting_id and created_at
// stay.
DbStatus upsert_record(sqlite::Connection& conn, const IdempotencyRecord& rec) {
  QV_DB_TRY_ASSIGN(
      stmt, conn.prepare("INSERT INTO idempotency_keys (key, operation, meeting_id, status, created_at, "
                         "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(key) DO UPDATE SET "
                         "status = excluded.status, updated_at = excluded.updated_at"));
  // Binds ?1 to ?6 in the order of the column list. A bind failure comes back from run() and the
  // statement does not run.
  return RowBinder(stmt)
      .text(rec.key)
      .text(rec.operation)
      .text(rec.meeting_id)
      .text(rec.status)
      .time(rec.created_at)
      .time(rec.updated_at)
      .run();
}

}  // namespace

DbResult<std::optional<IdempotencyRecord>> IdempotencyRecords::get_idempotency_key(std::string_view key) {
  return store_.locked([&](sqlite::Connection& conn) -> DbResult<std::optional<IdempotencyRecord>> {
    // Read once under the lock. RowReader puts it in place of a created_at or updated_at text that
    // does not parse as RFC 3339.
    const TimePoint now = store_.now();
    QV_DB_TRY_ASSIGN(stmt,
                     conn.prepare("SELECT key, operation, meeting_id, status, created_at, updated_at FROM "
                                  "idempotency_keys WHERE key = ?1"));
    QV_DB_TRY(stmt.bind_text(1, key));
    QV_DB_TRY_ASSIGN(has_row, stmt.step());
    // A key with no row is a success holding an empty optional, not an error.
    if (!has_row) return std::optional<IdempotencyRecord>{};
    IdempotencyRecord rec;
    RowReader r(stmt, now);
    r.text(rec.key)
        .text(rec.operation)
        .text(rec.meeting_id)
        .text(rec.status)
        .time(rec.created_at)
        .time(rec.updated_at);
    QV_DB_TRY_ASSIGN(read, r.finish(std::move(rec)));
    return std::optional<IdempotencyRecord>(std::move(read));
  });
}

DbStatus IdempotencyRecords::upsert_idempotency_key(const IdempotencyRecord& rec) {
  return store_.locked([&](sqlite::Connection& conn) { return upsert_record(conn, rec); });
}

DbStatus IdempotencyRecords::record_upload_completed(std::string_view meeting_id, TimePoint completed_at) {
  return store_.locked([&](sqlite::Connection& conn) {
    // The key is "upload:" plus the meeting id, so meeting m42 gives "upload:m42". Both times take
    // completed_at, but on an existing key the conflict branch leaves the stored created_at as it
    // was.
    IdempotencyRecord rec{"upload:" + std::string(meeting_id),
                          "upload",
                          std::string(meeting_id),
                          "completed",
                          completed_at,
                          completed_at};
    return upsert_record(conn, rec);
  });
}

}  // namespace quorvel::store
