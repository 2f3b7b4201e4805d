/*
 * Turns an enqueue request into a pending upload entry. It checks the token and any media type,
 * resolves the path, then checks the extension, size and storage key, and refuses a meeting that
 * already has synced uploads. A recording inside the recordings folder may be renamed after the
 * meeting before its entry is built. The entry, plus a local-recording row for such a recording,
 * is written by one database call; if that call fails, a rename is rolled back. Only then is the
 * user's token stored, the processor woken and the stats emitted. The other functions hand their
 * work straight to the entries or idempotency stores.
 */
#include "commands/queue_commands.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "audio/path_guards.h"
#include "base/log.h"
#include "library/recordings.h"
#include "library/text.h"
#include "upload/header_values.h"
#include "upload/upload_json.h"

namespace quorvel::upload {
namespace {

namespace fs = std::filesystem;

// Looked up by name at every call; it carries the rename warning and the enqueue line.
log::Logger logger() { return log::logger("quorvel_lib::upload::queue"); }

// An absent key and a key holding a non-string value both give nullopt, so a number under
// "mimeType" reads as if it were missing.
std::optional<std::string> optional_string(const Json& v, const char* key) {
  auto it = v.find(key);
  if (it == v.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Absent or non-string members become the empty string, which from_json itself does not refuse.
std::string string_member(const Json& v, const char* key) {
  return optional_string(v, key).value_or(std::string());
}

}  // namespace

// Only mimeType and displayName keep the difference between absent and present; every other member
// falls back to an empty string.
EnqueueRequest EnqueueRequest::from_json(const Json& d) {
  EnqueueRequest r;
  r.meeting_id = string_member(d, "meetingId");
  r.project_id = string_member(d, "projectId");
  r.user_id = string_member(d, "userId");
  r.file_path = string_member(d, "filePath");
  r.file_name = string_member(d, "fileName");
  r.mime_type = optional_string(d, "mimeType");
  r.auth_token = string_member(d, "authToken");
  r.display_name = optional_string(d, "displayName");
  return r;
}

// Worked examples: "rec.tar.WAV" gives "WAV", ".wav" gives "" because its only dot is at index 0,
// and "rec." gives "" because nothing follows the dot.
std::string upload_extension(const fs::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
  return name.substr(dot + 1);
}

bool is_uploadable_extension(const std::string& extension) {
  // Of the characters whose Unicode lower case is ASCII, none can complete one
  // of these names, so ASCII lower-casing decides the same.
  std::string lower = extension;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // A match must be exact after lower-casing: "WAV" and "Flac" pass, while "wav " and "mp4a" do
  // not.
  static constexpr std::array<const char*, 8> kAllowed{"wav", "mp3", "m4a",  "ogg",
                                                       "aac", "mp4", "webm", "flac"};
  return std::any_of(kAllowed.begin(), kAllowed.end(), [&](const char* a) { return lower == a; });
}

Result<std::string, UploadError> enqueue_upload(UploadQueue& queue, const EnqueueRequest& request) {
  auto& entries = queue.db->upload_entries();
  // Values that no request could carry are refused before anything is done.
  if (auto token = check_auth_token(request.auth_token); !token) return Err(token.error());
  if (request.mime_type) {
    if (auto media = check_media_type(*request.mime_type); !media) return Err(media.error());
  }
  // 1. The canonical path.
  std::error_code ec;
  // Symbolic links are resolved here, so the extension and size checked below belong to the target
  // file, and a missing file fails with the request's own path in the message.
  const fs::path resolved = fs::canonical(fs::path(request.file_path), ec);
  if (ec) return Err(UploadError::file_not_found(request.file_path + ": " + os_error_text(ec)));
  // 2. Its type.
  const std::string ext = upload_extension(resolved);
  // The text echoes what was found, e.g. ".txt", or a bare "." when the name had no usable
  // extension.
  if (!is_uploadable_extension(ext)) return Err(UploadError::other("Invalid file type for upload: ." + ext));
  // 3. Its size, measured before any renaming.
  const std::uintmax_t size = fs::file_size(resolved, ec);
  if (ec) return Err(UploadError::file_not_found(request.file_path + ": " + os_error_text(ec)));
  // The storage key becomes part of a URL path: refuse one that could leave the user's folder.
  if (auto key = check_storage_key(request.file_name); !key) return Err(key.error());
  // 4. A meeting is uploaded once.
  auto synced = entries.count_synced_for_meeting(request.meeting_id);
  // A failed count is returned as the error before anything has been written or renamed.
  if (!synced) return Err(synced.error());
  if (*synced > 0) {
    return Err(UploadError::duplicate("Upload for meeting " + request.meeting_id + " already synced"));
  }
  // 5. Inside the recordings folder?
  const bool inside = audio::resolve_recording_path(resolved).ok();
  // 6. Named after the meeting.
  fs::path final_path = resolved;
  // A display name made only of white space counts as none, so the file keeps its name.
  if (inside && request.display_name && !library::trim_white_space(*request.display_name).empty()) {
    auto renamed = library::rename_recording_for_meeting(resolved, *request.display_name);
    if (renamed) {
      final_path = *renamed;
    } else {
      // A failed rename is not an error; the entry is queued under the unchanged path.
      logger()->warn("keeping the original recording name: {}", renamed.error());
    }
  }
  // 7-9.
  const TimePoint now = queue.clock().now();
  UploadEntry entry;
  entry.id = queue.new_entry_id();
  entry.meeting_id = request.meeting_id;
  entry.project_id = request.project_id;
  entry.user_id = request.user_id;
  // The stored path is the one after any rename, and the local-recording row below copies this
  // same text.
  entry.file_path = library::path_text(final_path);
  entry.file_name = request.file_name;
  entry.file_size_bytes = static_cast<std::uint64_t>(size);
  // With no mimeType in the request, the entry records kDefaultMimeType.
  entry.mime_type = request.mime_type.value_or(kDefaultMimeType);
  entry.status = UploadStatus::Pending;
  entry.retry_count = 0;
  entry.max_retries = kMaxRetries;
  entry.created_at = now;
  entry.updated_at = now;
  std::optional<NewLocalRecording> local;
  if (inside) local = NewLocalRecording{request.meeting_id, request.user_id, entry.file_path, now};
  // 10. One transaction.
  if (auto tx = entries.enqueue_upload_tx(entry, local); !tx) {
    // Only after a rename does this try to bring the file back to its original path; the outcome
    // is discarded, so the caller sees the transaction's error.
    if (final_path != resolved)
      (void)platform::posix_file_system().publish_without_replacing(final_path, resolved);
    return Err(tx.error());
  }
  // 11-14.
  queue.update_upload_auth_token(request.user_id, request.auth_token);
  // The processor is woken only after the transaction has committed, so it can find the new entry,
  // and after the token update just above.
  queue.wake().notify();
  queue.emit_stats();
  logger()->info("Enqueued upload {} for meeting {}", entry.id, request.meeting_id);
  return entry.id;
}

// The status returns to Pending with both optional arguments empty; the outcome for an unknown id
// is whatever set_entry_status reports.
Status<UploadError> retry_upload(UploadQueue& queue, const std::string& entry_id) {
  auto& entries = queue.db->upload_entries();
  if (auto s = entries.set_entry_status(entry_id, UploadStatus::Pending, std::nullopt, std::nullopt); !s) {
    return Err(s.error());
  }
  queue.wake().notify();
  queue.emit_stats();
  return {};
}

// Unlike retry, nothing wakes the processor here; only the stats are emitted again.
Status<UploadError> cancel_upload(UploadQueue& queue, const std::string& entry_id) {
  if (auto s = queue.db->upload_entries().mark_cancelled(entry_id); !s) return Err(s.error());
  queue.emit_stats();
  return {};
}

Result<QueueStats, UploadError> get_upload_queue_stats(UploadQueue& queue,
                                                       const std::optional<std::string>& user_id) {
  return queue.db->upload_entries().queue_stats(user_id);
}

Result<std::vector<UploadEntry>, UploadError> get_upload_queue_entries(
    UploadQueue& queue, const std::optional<std::string>& user_id, const std::optional<std::string>& status) {
  std::optional<UploadStatus> wanted;
  // A status word is parsed only when one was given; with none, the listing has no status filter.
  if (status) wanted = parse_upload_status(*status);
  return queue.db->upload_entries().list_queue_entries(user_id, wanted);
}

// A failed read, a missing record and any status other than triggered or completed all give false.
bool check_mom_idempotency(UploadQueue& queue, const std::string& meeting_id) {
  auto rec = queue.db->idempotency_records().get_idempotency_key("mom:" + meeting_id);
  if (!rec || !*rec) return false;
  return (*rec)->status == "triggered" || (*rec)->status == "completed";
}

// The record's two time fields both take this one clock reading, and its operation label is
// generate_mom.
Status<UploadError> record_mom_triggered(UploadQueue& queue, const std::string& meeting_id) {
  const TimePoint now = queue.clock().now();
  IdempotencyRecord rec{"mom:" + meeting_id, "generate_mom", meeting_id, "triggered", now, now};
  return queue.db->idempotency_records().upsert_idempotency_key(rec);
}

}  // namespace quorvel::upload
