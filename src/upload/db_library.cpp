// The operations of UploadDb on `local_recordings`, `settings`,
// `idempotency_keys` and `vault_notes`.
#include <utility>

#include "upload/db.h"
#include "upload/db_try.h"

namespace quorvel::upload {

namespace {

using sqlite::Statement;

// Column order fixes the indexes map_local_recording_row reads (0 meeting_id through 7
// deleted_at). Both selects that use it append only a WHERE clause, so a new column must be added
// here and in the mapping at the same index.
constexpr std::string_view kLocalBase =
    "SELECT meeting_id, user_id, file_path, created_at, synced_at, processed_at, upload_skipped, deleted_at "
    "FROM local_recordings";

}  // namespace

// Fills a LocalRecording from the current row of a statement built on kLocalBase. Only created_at
// is required: text that does not parse becomes `now`. The three optional times stay none when
// their column is NULL. Each block's braces scope its own `v`, so the same name can be reused.
DbResult<LocalRecording> map_local_recording_row(const Statement& row, TimePoint now) {
  LocalRecording r;
  {
    QV_DB_TRY_ASSIGN(v, row.text(0));
    r.meeting_id = std::move(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.text(1));
    r.user_id = std::move(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.text(2));
    r.file_path = std::move(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.text(3));
    r.created_at = parse_timestamp_column(v).value_or(now);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.optional_text(4));
    r.synced_at = parse_optional_timestamp_column(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.optional_text(5));
    r.processed_at = parse_optional_timestamp_column(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.integer(6));
    // Any nonzero integer reads as true, not only 1.
    r.upload_skipped = v != 0;
  }
  {
    QV_DB_TRY_ASSIGN(v, row.optional_text(7));
    r.deleted_at = parse_optional_timestamp_column(v);
  }
  return r;
}

DbResult<std::optional<LocalRecording>> UploadDb::get_local_recording(std::string_view meeting_id) {
  std::lock_guard lock(mutex_);
  // Read before the query so the fallback for an unparsable created_at is the time of this call.
  const TimePoint now = clock_->now();
  // There is no deleted_at filter, so a row marked deleted is still returned, with deleted_at set.
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare(std::string(kLocalBase) + " WHERE meeting_id = ?1"));
  QV_DB_TRY(stmt.bind_text(1, meeting_id));
  QV_DB_TRY_ASSIGN(has_row, stmt.step());
  // A missing row is an empty optional, not an error, so callers must tell the two apart.
  if (!has_row) return std::optional<LocalRecording>{};
  QV_DB_TRY_ASSIGN(rec, map_local_recording_row(stmt, now));
  return std::optional<LocalRecording>(std::move(rec));
}

DbResult<std::vector<LocalRecording>> UploadDb::list_active_local_recordings() {
  std::lock_guard lock(mutex_);
  // One clock read serves the whole list, so every row with an unparsable created_at gets the same
  // fallback time.
  const TimePoint now = clock_->now();
  // There is no ORDER BY, so rows come in whatever order SQLite returns them; callers must not
  // rely on creation order.
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare(std::string(kLocalBase) + " WHERE deleted_at IS NULL"));
  std::vector<LocalRecording> out;
  for (;;) {
    QV_DB_TRY_ASSIGN(has_row, stmt.step());
    if (!has_row) break;
    QV_DB_TRY_ASSIGN(rec, map_local_recording_row(stmt, now));
    out.push_back(std::move(rec));
  }
  return out;
}

DbResult<std::vector<std::string>> UploadDb::all_recording_paths() {
  std::lock_guard lock(mutex_);
  // UNION, unlike UNION ALL, drops duplicates, so a path stored in both tables or in several queue
  // rows comes back once. Rows of every status and deletion state are included, and the order is
  // not defined.
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("SELECT file_path FROM upload_queue UNION SELECT file_path FROM local_recordings"));
  std::vector<std::string> out;
  for (;;) {
    QV_DB_TRY_ASSIGN(has_row, stmt.step());
    if (!has_row) break;
    QV_DB_TRY_ASSIGN(path, stmt.text(0));
    out.push_back(std::move(path));
  }
  return out;
}

DbStatus UploadDb::register_skipped_recording(const NewLocalRecording& rec) {
  std::lock_guard lock(mutex_);
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("INSERT INTO local_recordings (meeting_id, user_id, file_path, created_at, "
                                 "upload_skipped) VALUES (?1, ?2, ?3, ?4, 1) ON CONFLICT(meeting_id) DO UPDATE SET "
                                 "user_id = excluded.user_id, file_path = excluded.file_path, upload_skipped = 1"));
  QV_DB_TRY(stmt.bind_text(1, rec.meeting_id));
  QV_DB_TRY(stmt.bind_text(2, rec.user_id));
  QV_DB_TRY(stmt.bind_text(3, rec.file_path));
  // This value is used only when a new row is inserted. On a conflict the update clause leaves
  // created_at untouched, as it does synced_at, processed_at and deleted_at.
  QV_DB_TRY(stmt.bind_text(4, db_time(rec.created_at)));
  return stmt.run();
}

DbResult<bool> UploadDb::set_processed_at(std::string_view meeting_id) {
  std::lock_guard lock(mutex_);
  const TimePoint now = clock_->now();
  // The processed_at IS NULL guard makes the first call win: later calls change nothing and the
  // original time is kept.
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("UPDATE local_recordings SET processed_at = ?1 WHERE meeting_id = ?2 AND "
                                 "processed_at IS NULL"));
  QV_DB_TRY(stmt.bind_text(1, db_time(now)));
  QV_DB_TRY(stmt.bind_text(2, meeting_id));
  QV_DB_TRY(stmt.run());
  // changes() counts the rows this update changed, so false covers both an already processed row
  // and a meeting with no row. Example: the first call for meeting m1 sets the time and returns
  // true; a second call returns false.
  return stmt.changes() > 0;
}

DbStatus UploadDb::mark_local_recording_deleted(std::string_view meeting_id) {
  std::lock_guard lock(mutex_);
  const TimePoint now = clock_->now();
  // There is no IS NULL guard, so each call overwrites deleted_at with the current time. An
  // unknown meeting id matches no row.
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("UPDATE local_recordings SET deleted_at = ?1 WHERE meeting_id = ?2"));
  QV_DB_TRY(stmt.bind_text(1, db_time(now)));
  QV_DB_TRY(stmt.bind_text(2, meeting_id));
  return stmt.run();
}

DbResult<std::optional<std::string>> UploadDb::get_setting(std::string_view key) {
  std::lock_guard lock(mutex_);
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("SELECT value FROM settings WHERE key = ?1"));
  QV_DB_TRY(stmt.bind_text(1, key));
  QV_DB_TRY_ASSIGN(has_row, stmt.step());
  // A missing key is none rather than an error.
  if (!has_row) return std::optional<std::string>{};
  QV_DB_TRY_ASSIGN(value, stmt.text(0));
  return std::optional<std::string>(std::move(value));
}

DbStatus UploadDb::set_setting(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  // Upsert on key: a second call with the same key replaces the value, so the table holds at most
  // one row per key.
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET "
                                 "value = excluded.value"));
  QV_DB_TRY(stmt.bind_text(1, key));
  QV_DB_TRY(stmt.bind_text(2, value));
  return stmt.run();
}

DbResult<std::optional<IdempotencyRecord>> UploadDb::get_idempotency_key(std::string_view key) {
  std::lock_guard lock(mutex_);
  const TimePoint now = clock_->now();
  // Column order matches the stmt.text indexes below (0 key through 5 updated_at).
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("SELECT key, operation, meeting_id, status, created_at, updated_at FROM "
                                 "idempotency_keys WHERE key = ?1"));
  QV_DB_TRY(stmt.bind_text(1, key));
  QV_DB_TRY_ASSIGN(has_row, stmt.step());
  if (!has_row) return std::optional<IdempotencyRecord>{};
  IdempotencyRecord rec;
  {
    QV_DB_TRY_ASSIGN(v, stmt.text(0));
    rec.key = std::move(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, stmt.text(1));
    rec.operation = std::move(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, stmt.text(2));
    rec.meeting_id = std::move(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, stmt.text(3));
    rec.status = std::move(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, stmt.text(4));
    // Both times fall back to this call's `now` when their text does not parse; the other four
    // columns are taken as plain text.
    rec.created_at = parse_timestamp_column(v).value_or(now);
  }
  {
    QV_DB_TRY_ASSIGN(v, stmt.text(5));
    rec.updated_at = parse_timestamp_column(v).value_or(now);
  }
  return std::optional<IdempotencyRecord>(std::move(rec));
}

// Expects mutex_ to be held already and takes no lock itself. std::mutex is not recursive, so each
// of the two public wrappers locks once and then calls here.
DbStatus UploadDb::upsert_idempotency_locked(const IdempotencyRecord& rec) {
  // On an existing key only status and updated_at change; operation, meeting_id and created_at
  // keep the values from the first insert.
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("INSERT INTO idempotency_keys (key, operation, meeting_id, status, created_at, "
                                 "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(key) DO UPDATE SET "
                                 "status = excluded.status, updated_at = excluded.updated_at"));
  QV_DB_TRY(stmt.bind_text(1, rec.key));
  QV_DB_TRY(stmt.bind_text(2, rec.operation));
  QV_DB_TRY(stmt.bind_text(3, rec.meeting_id));
  QV_DB_TRY(stmt.bind_text(4, rec.status));
  QV_DB_TRY(stmt.bind_text(5, db_time(rec.created_at)));
  QV_DB_TRY(stmt.bind_text(6, db_time(rec.updated_at)));
  return stmt.run();
}

DbStatus UploadDb::upsert_idempotency_key(const IdempotencyRecord& rec) {
  std::lock_guard lock(mutex_);
  return upsert_idempotency_locked(rec);
}

DbStatus UploadDb::record_upload_completed(std::string_view meeting_id, TimePoint completed_at) {
  std::lock_guard lock(mutex_);
  // For meeting m1 this writes key "upload:m1", operation "upload" and status "completed", with
  // created_at and updated_at both set to completed_at. On a repeat call the row keeps its first
  // created_at and only updated_at moves.
  IdempotencyRecord rec{"upload:" + std::string(meeting_id), "upload", std::string(meeting_id), "completed",
                        completed_at, completed_at};
  return upsert_idempotency_locked(rec);
}

DbResult<std::optional<VaultNote>> UploadDb::get_vault_note(std::string_view meeting_id) {
  std::lock_guard lock(mutex_);
  // Only the path and hash are read; updated_at stays in the table.
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("SELECT file_path, md_hash FROM vault_notes WHERE meeting_id = ?1"));
  QV_DB_TRY(stmt.bind_text(1, meeting_id));
  QV_DB_TRY_ASSIGN(has_row, stmt.step());
  if (!has_row) return std::optional<VaultNote>{};
  QV_DB_TRY_ASSIGN(path, stmt.text(0));
  QV_DB_TRY_ASSIGN(hash, stmt.text(1));
  return std::optional<VaultNote>(VaultNote{std::move(path), std::move(hash)});
}

DbStatus UploadDb::upsert_vault_note(std::string_view meeting_id, std::string_view file_path,
                                     std::string_view md_hash) {
  std::lock_guard lock(mutex_);
  // updated_at comes from the clock, not from the caller, and is rewritten on every upsert along
  // with the path and hash.
  const TimePoint now = clock_->now();
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("INSERT INTO vault_notes (meeting_id, file_path, md_hash, updated_at) VALUES (?1, "
                                 "?2, ?3, ?4) ON CONFLICT(meeting_id) DO UPDATE SET file_path = excluded.file_path, "
                                 "md_hash = excluded.md_hash, updated_at = excluded.updated_at"));
  QV_DB_TRY(stmt.bind_text(1, meeting_id));
  QV_DB_TRY(stmt.bind_text(2, file_path));
  QV_DB_TRY(stmt.bind_text(3, md_hash));
  QV_DB_TRY(stmt.bind_text(4, db_time(now)));
  return stmt.run();
}

}  // namespace quorvel::upload
