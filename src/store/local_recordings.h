// LocalRecordings: the store's repository of the table `local_recordings`, the
// map from a meeting to the recording file kept for it on this computer. Every
// method runs under the store's lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"
#include "store/sqlite.h"
#include "store/upload_error.h"

namespace quorvel::store {

class Store;

class LocalRecordings {
 public:
  explicit LocalRecordings(Store& store) : store_(store) {}
  LocalRecordings(const LocalRecordings&) = delete;
  LocalRecordings& operator=(const LocalRecordings&) = delete;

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

 private:
  Store& store_;
};

// One row of the local-recordings select, in its column order (exposed for tests).
DbResult<LocalRecording> map_local_recording_row(const sqlite::Statement& row, TimePoint now);

}  // namespace quorvel::store
