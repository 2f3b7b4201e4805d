// UploadDb: the one connection to `upload_queue.db` behind a mutex, shared by
// reference counting (std::shared_ptr). Every read and write of the local
// database is one method here; each takes the lock first, holds it for its
// whole body (clock, statements, row conversion) and calls nothing else that
// locks. Any thread may call any method. open_upload_db makes the handle once
// per process and brings the file to schema version 5.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/clock.h"
#include "upload/db_records.h"
#include "upload/db_sqlite.h"
#include "upload/upload_error.h"
#include "upload/upload_types.h"

namespace quorvel::upload {

using DbStatus = Status<UploadError>;
template <class T>
using DbResult = Result<T, UploadError>;

inline constexpr int SCHEMA_VERSION = 5;
inline constexpr int BUSY_TIMEOUT_MS = 5000;
// READWRITE | CREATE | URI | NOMUTEX: our lock, not SQLite's, serializes callers.
inline constexpr int UPLOAD_DB_OPEN_FLAGS = 0x8046;
inline constexpr std::uint64_t RETRY_DELAY_CAP_SECS = 60;

class UploadDb {
 public:
  // Wraps an open, configured connection; "now" comes from `clock`.
  UploadDb(sqlite::Connection conn, std::shared_ptr<const platform::WallClock> clock);
  UploadDb(const UploadDb&) = delete;
  UploadDb& operator=(const UploadDb&) = delete;

  // ---- upload_queue ---------------------------------------------------------
  // Entries filtered by user and status where given, oldest created first.
  DbResult<std::vector<UploadEntry>> list_queue_entries(const std::optional<std::string>& user_id,
                                                        std::optional<UploadStatus> status);
  // The oldest pending entry whose next retry time is absent or not after now.
  DbResult<std::optional<UploadEntry>> next_due_entry();
  DbResult<std::uint32_t> count_synced_for_meeting(std::string_view meeting_id);
  // Counts per status, of one user's entries or of all; total includes cancelled.
  DbResult<QueueStats> queue_stats(const std::optional<std::string>& user_id);
  // One transaction: the queue row, and the meeting's local-recording row when
  // given (an existing row only takes the new user and path). Both or neither.
  DbStatus enqueue_upload_tx(const UploadEntry& entry, const std::optional<NewLocalRecording>& local);
  DbStatus set_entry_status(std::string_view id, UploadStatus status, const std::optional<std::string>& message,
                            std::optional<ErrorCategory> category);
  DbStatus mark_failed(std::string_view id, std::string_view message);
  // Synced now, error cleared; then the meeting's local_recordings.synced_at.
  DbStatus mark_synced(std::string_view id);
  DbStatus mark_cancelled(std::string_view id);
  // Pending again with retry_count + 1 and a next retry time of now plus
  // 2^(count + 1) s, capped at 60 s. Fails when the id matches no row.
  DbStatus schedule_retry(std::string_view id, std::string_view message, ErrorCategory category);
  // A pending entry's next attempt moves to now + `delay`; status, retry count
  // and error stay (no attempt is counted). Other statuses are left alone.
  DbStatus defer_entry(std::string_view id, std::chrono::seconds delay);
  // The entry's current status; none when the id matches no row.
  DbResult<std::optional<UploadStatus>> entry_status(std::string_view id);
  // Every uploading entry becomes pending and due at once; returns how many.
  DbResult<std::uint32_t> reset_stale_uploading();
  // Deletes synced and cancelled entries created more than `days` days ago.
  DbResult<std::uint32_t> cleanup_old_entries(std::uint32_t days);

  // ---- local_recordings -----------------------------------------------------
  // The meeting's row, also when marked deleted; none without a row.
  DbResult<std::optional<LocalRecording>> get_local_recording(std::string_view meeting_id);
  // Every row not marked deleted, in stored order.
  DbResult<std::vector<LocalRecording>> list_active_local_recordings();
  // Every distinct file path of upload_queue and local_recordings.
  DbResult<std::vector<std::string>> all_recording_paths();
  // Inserts a kept-local-only row, or on an existing one sets user, path and
  // upload_skipped (created, synced, processed and deleted times stay).
  DbStatus register_skipped_recording(const NewLocalRecording& rec);
  // True when the row was changed (it had no processed time yet).
  DbResult<bool> set_processed_at(std::string_view meeting_id);
  DbStatus mark_local_recording_deleted(std::string_view meeting_id);

  // ---- settings -------------------------------------------------------------
  DbResult<std::optional<std::string>> get_setting(std::string_view key);
  DbStatus set_setting(std::string_view key, std::string_view value);

  // ---- idempotency_keys -----------------------------------------------------
  DbResult<std::optional<IdempotencyRecord>> get_idempotency_key(std::string_view key);
  // Inserts, or on an existing key replaces only status and updated_at.
  DbStatus upsert_idempotency_key(const IdempotencyRecord& rec);
  // Upserts "upload:{meeting}" / "upload" / "completed" at `completed_at`.
  DbStatus record_upload_completed(std::string_view meeting_id, TimePoint completed_at);

  // ---- vault_notes ----------------------------------------------------------
  DbResult<std::optional<VaultNote>> get_vault_note(std::string_view meeting_id);
  DbStatus upsert_vault_note(std::string_view meeting_id, std::string_view file_path, std::string_view md_hash);

 private:
  friend DbStatus migrate_upload_db(UploadDb& db);
  DbStatus upsert_idempotency_locked(const IdempotencyRecord& rec);

  std::mutex mutex_;
  sqlite::Connection conn_;  // guarded by mutex_
  const std::shared_ptr<const platform::WallClock> clock_;
};

// Creates the parent folder ("IO error: ..." on failure), opens the file with
// the fixed flags and pragmas, and migrates it to SCHEMA_VERSION.
DbResult<std::shared_ptr<UploadDb>> open_upload_db(
    const std::filesystem::path& path,
    std::shared_ptr<const platform::WallClock> clock = platform::system_wall_clock());

// Brings the opened file to SCHEMA_VERSION. Each step but the VACUUM step runs
// in its own transaction, so a failed start leaves whole steps behind and the
// next start goes on from there. A version above SCHEMA_VERSION is set back to
// it without any other change. Called by open_upload_db.
DbStatus migrate_upload_db(UploadDb& db);

// Row conversions shared by the selects (exposed for tests). `now` stands in
// for a required time whose text does not parse.
std::optional<TimePoint> parse_timestamp_column(std::string_view text);
std::optional<TimePoint> parse_optional_timestamp_column(const std::optional<std::string>& text);
DbResult<UploadEntry> map_upload_entry_row(const sqlite::Statement& row, TimePoint now);
DbResult<LocalRecording> map_local_recording_row(const sqlite::Statement& row, TimePoint now);

// The time text of every time column: RFC 3339, UTC, "+00:00".
std::string db_time(TimePoint t);

}  // namespace quorvel::upload
