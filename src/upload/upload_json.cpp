/*
 * Turns queue statistics and event payloads into the JSON objects the page receives, nesting the
 * stats object inside the stats event. Also checks storage keys before they become object paths.
 */
#include "upload/upload_json.h"

namespace quorvel::upload {

Json to_json(const QueueStats& stats) {
  Json j = Json::object();
  j["pending"] = stats.pending;
  j["uploading"] = stats.uploading;
  j["failed"] = stats.failed;
  j["synced"] = stats.synced;
  j["total"] = stats.total;
  return j;
}

Json to_json(const UploadStatsEvent& event) {
  Json j = Json::object();
  j["stats"] = to_json(event.stats);
  return j;
}

Json to_json(const UploadProgressEvent& event) {
  Json j = Json::object();
  j["entryId"] = event.entry_id;
  j["meetingId"] = event.meeting_id;
  j["status"] = std::string(status_word(event.status));
  j["errorMessage"] = event.error_message ? Json(*event.error_message) : Json(nullptr);
  j["retryCount"] = event.retry_count;
  return j;
}

Status<UploadError> check_storage_key(std::string_view key) {
  // Every refusal quotes the whole key, e.g. "Invalid storage key: a/../b".
  auto refuse = [&] { return Err(UploadError::other("Invalid storage key: " + std::string(key))); };
  auto slash = key.find('/');
  if (slash == std::string_view::npos) return refuse();
  std::string_view owner = key.substr(0, slash);
  std::string_view name = key.substr(slash + 1);
  // The name segment holds everything after the first slash, so any further slash is refused here:
  // "u1/a/b" fails.
  for (std::string_view segment : {owner, name}) {
    if (segment.empty() || segment == "." || segment == ".." || segment.find('/') != std::string_view::npos) {
      return refuse();
    }
    for (unsigned char c : segment) {
      // Bytes 0x80 and above pass, so UTF-8 names are kept; only C0 controls, DEL and backslash
      // are refused.
      if (c < 0x20 || c == 0x7f || c == '\\') return refuse();
    }
  }
  return {};
}

}  // namespace quorvel::upload
