// The records of the upload queue as the core holds them: one row of
// `upload_queue` (UploadEntry), its status and error category, and the
// per-scope counts (QueueStats). Their JSON forms live in upload_json.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::store {

using TimePoint = std::chrono::sys_time<std::chrono::nanoseconds>;

enum class UploadStatus { Pending, Uploading, Synced, Failed, Cancelled };
enum class ErrorCategory { Retriable, Permanent, AuthExpired };

constexpr std::string_view status_word(UploadStatus s) {
  switch (s) {
    case UploadStatus::Pending:
      return "pending";
    case UploadStatus::Uploading:
      return "uploading";
    case UploadStatus::Synced:
      return "synced";
    case UploadStatus::Failed:
      return "failed";
    case UploadStatus::Cancelled:
      return "cancelled";
  }
  return "pending";
}

// A text that names none of the five statuses reads as pending.
constexpr UploadStatus parse_upload_status(std::string_view word) {
  for (auto s : {UploadStatus::Pending, UploadStatus::Uploading, UploadStatus::Synced, UploadStatus::Failed,
                 UploadStatus::Cancelled}) {
    if (status_word(s) == word) return s;
  }
  return UploadStatus::Pending;
}

constexpr std::string_view category_word(ErrorCategory c) {
  switch (c) {
    case ErrorCategory::Retriable:
      return "retriable";
    case ErrorCategory::Permanent:
      return "permanent";
    case ErrorCategory::AuthExpired:
      return "auth_expired";
  }
  return "retriable";
}

// A stored category that names none of the three reads as retriable.
constexpr ErrorCategory parse_error_category(std::string_view word) {
  for (auto c : {ErrorCategory::Retriable, ErrorCategory::Permanent, ErrorCategory::AuthExpired}) {
    if (category_word(c) == word) return c;
  }
  return ErrorCategory::Retriable;
}

struct UploadEntry {
  std::string id;  // UUID v4, lower-case, 36 characters
  std::string meeting_id;
  std::string project_id;
  std::string user_id;
  std::string file_path;  // absolute, resolved
  std::string file_name;  // storage object key "{userId}/{meetingId}.{ext}"
  std::uint64_t file_size_bytes = 0;
  std::string mime_type;
  UploadStatus status = UploadStatus::Pending;
  std::uint32_t retry_count = 0;
  std::uint32_t max_retries = 5;
  std::optional<std::string> error_message;
  std::optional<ErrorCategory> error_category;
  std::optional<TimePoint> next_retry_at;
  TimePoint created_at{};
  TimePoint updated_at{};
  std::optional<TimePoint> completed_at;
};

struct QueueStats {
  std::uint32_t pending = 0;
  std::uint32_t uploading = 0;
  std::uint32_t failed = 0;
  std::uint32_t synced = 0;
  std::uint32_t total = 0;  // every entry of the scope, cancelled included
};

}  // namespace quorvel::store
