// The JSON form of UploadEntry; kept apart from upload_json.cpp because it needs
// the time formatter.
#include "upload/upload_json.h"
#include "upload/upload_types.h"

namespace quorvel::upload {
namespace {

Json time_or_null(const std::optional<TimePoint>& t) {
  // Optional times use the same UTC "Z" form as createdAt and updatedAt.
  return t ? Json(format_rfc3339(*t, UtcSuffix::Z)) : Json(nullptr);
}

}  // namespace

Json to_json(const UploadEntry& e) {
  Json j = Json::object();
  j["id"] = e.id;
  j["meetingId"] = e.meeting_id;
  j["projectId"] = e.project_id;
  j["userId"] = e.user_id;
  j["filePath"] = e.file_path;
  j["fileName"] = e.file_name;
  j["fileSizeBytes"] = e.file_size_bytes;
  j["mimeType"] = e.mime_type;
  j["status"] = std::string(status_word(e.status));
  j["retryCount"] = e.retry_count;
  j["maxRetries"] = e.max_retries;
  j["errorMessage"] = e.error_message ? Json(*e.error_message) : Json(nullptr);
  // errorCategory and errorMessage are written independently, so either can be null while the
  // other is set.
  j["errorCategory"] = e.error_category ? Json(std::string(category_word(*e.error_category))) : Json(nullptr);
  j["nextRetryAt"] = time_or_null(e.next_retry_at);
  j["createdAt"] = format_rfc3339(e.created_at, UtcSuffix::Z);
  j["updatedAt"] = format_rfc3339(e.updated_at, UtcSuffix::Z);
  j["completedAt"] = time_or_null(e.completed_at);
  return j;
}

// Keeps the input order; an empty vector gives an empty JSON array.
Json to_json(const std::vector<UploadEntry>& entries) {
  Json list = Json::array();
  for (const auto& e : entries) list.push_back(to_json(e));
  return list;
}

}  // namespace quorvel::upload
