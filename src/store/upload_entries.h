// UploadEntries: the store's repository of the table `upload_queue`, one row
// per upload job. enqueue_upload_tx and mark_synced also write the meeting's
// `local_recordings` row. Every method runs under the store's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"
#include "store/sqlite.h"
#include "store/upload_error.h"
#include "store/upload_types.h"

namespace quorvel::store {

class Store;

inline constexpr std::uint64_t RETRY_DELAY_CAP_SECS = 60;

class UploadEntries {
 public:
  explicit UploadEntries(Store& store) : store_(store) {}
  UploadEntries(const UploadEntries&) = delete;
  UploadEntries& operator=(const UploadEntries&) = delete;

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
  DbStatus set_entry_status(std::string_view id, UploadStatus status,
                            const std::optional<std::string>& message, std::optional<ErrorCategory> category);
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

 private:
  Store& store_;
};

// One row of the entry select, in its column order (exposed for tests).
DbResult<UploadEntry> map_upload_entry_row(const sqlite::Statement& row, TimePoint now);

}  // namespace quorvel::store
