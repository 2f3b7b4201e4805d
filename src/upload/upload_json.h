// The JSON forms of the upload records the core hands to the page: UploadEntry
// (17 keys, every one always written, null for an absent value), QueueStats,
// the payloads of "upload:stats" and "upload:progress", and the check of a
// storage key from the page. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "upload/upload_error.h"
#include "upload/upload_types.h"

namespace quorvel::upload {

// {id, meetingId, projectId, userId, filePath, fileName, fileSizeBytes, mimeType,
//  status, retryCount, maxRetries, errorMessage, errorCategory, nextRetryAt,
//  createdAt, updatedAt, completedAt}; times as RFC 3339 with "Z".
Json to_json(const UploadEntry& entry);
Json to_json(const std::vector<UploadEntry>& entries);

// {pending, uploading, failed, synced, total}
Json to_json(const QueueStats& stats);

// Payload of "upload:stats".
struct UploadStatsEvent {
  QueueStats stats;
};
Json to_json(const UploadStatsEvent& event);  // {stats}

// Payload of "upload:progress".
struct UploadProgressEvent {
  std::string entry_id;
  std::string meeting_id;
  UploadStatus status = UploadStatus::Pending;
  std::optional<std::string> error_message;
  std::uint32_t retry_count = 0;
};
Json to_json(const UploadProgressEvent& event);  // {entryId, meetingId, status, errorMessage, retryCount}

// A storage key as enqueue accepts it: exactly "{owner}/{name}", both segments
// non-empty, neither "." nor "..", no control character and no backslash.
// Refusal: UploadError Other "Invalid storage key: {key}".
Status<UploadError> check_storage_key(std::string_view key);

}  // namespace quorvel::upload
