// The rows of the local database's smaller tables as the core holds them:
// `local_recordings` (LocalRecording, NewLocalRecording), `idempotency_keys`
// (IdempotencyRecord) and `vault_notes` (VaultNote). Plain values; the upload
// queue's own row is UploadEntry in upload_types.h.
#pragma once

#include <optional>
#include <string>

#include "store/upload_types.h"

namespace quorvel::store {

// One row of `local_recordings`: the recording kept on this computer for a meeting.
struct LocalRecording {
  std::string meeting_id;
  std::string user_id;
  std::string file_path;
  TimePoint created_at{};
  std::optional<TimePoint> synced_at;     // the upload completed
  std::optional<TimePoint> processed_at;  // the page first reported it processed
  bool upload_skipped = false;            // kept on this computer only, never uploaded
  std::optional<TimePoint> deleted_at;    // the retention sweep deleted the file; the row stays
};

// What a new `local_recordings` row is made from.
struct NewLocalRecording {
  std::string meeting_id;
  std::string user_id;
  std::string file_path;
  TimePoint created_at{};
};

// One row of `idempotency_keys`: work done or started against the backend.
struct IdempotencyRecord {
  std::string key;        // "upload:{meeting}" or "mom:{meeting}"
  std::string operation;  // "upload" or "generate_mom"
  std::string meeting_id;
  std::string status;  // "pending", "triggered", "completed"
  TimePoint created_at{};
  TimePoint updated_at{};
};

// What was last written as a meeting's minutes file.
struct VaultNote {
  std::string file_path;
  std::string md_hash;
};

}  // namespace quorvel::store
