// The bodies of the upload commands over the queue state: enqueue (file, type,
// duplicate and storage-key checks, the rename after the meeting, one
// transaction, token, wake-up, stats), retry, cancel, the two reads, and the
// minutes' idempotency records. They run on the thread that dispatches
// synchronous commands and meet the processor only in the database and in the
// token map. Errors are UploadErrors; their display texts are the replies.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "upload/queue.h"
#include "upload/upload_error.h"
#include "upload/upload_types.h"

namespace quorvel::upload {

inline constexpr const char* kDefaultMimeType = "audio/wav";
inline constexpr std::uint32_t kMaxRetries = 5;

struct EnqueueRequest {
  std::string meeting_id;
  std::string project_id;
  std::string user_id;
  std::string file_path;
  std::string file_name;  // storage key "{userId}/{meetingId}.{ext}"
  std::optional<std::string> mime_type;
  std::string auth_token;
  std::optional<std::string> display_name;

  // From the object decode_enqueue_request (commands/arg_readers.h) produces.
  static EnqueueRequest from_json(const Json& decoded);
};

// The text after the last dot of the file name; empty for none, a leading
// only dot, or a trailing dot.
std::string upload_extension(const std::filesystem::path& path);
// wav, mp3, m4a, ogg, aac, mp4, webm, flac, compared lower-cased.
bool is_uploadable_extension(const std::string& extension);

// Queues the recording; the new entry's id.
Result<std::string, UploadError> enqueue_upload(UploadQueue& queue, const EnqueueRequest& request);
// Pending again, error cleared (retry count and next retry time kept); wakes the processor.
Status<UploadError> retry_upload(UploadQueue& queue, const std::string& entry_id);
// Cancelled whatever the status; the processor is not woken.
Status<UploadError> cancel_upload(UploadQueue& queue, const std::string& entry_id);
Result<QueueStats, UploadError> get_upload_queue_stats(UploadQueue& queue,
                                                       const std::optional<std::string>& user_id);
// A status word that names none of the five reads as pending.
Result<std::vector<UploadEntry>, UploadError> get_upload_queue_entries(
    UploadQueue& queue, const std::optional<std::string>& user_id, const std::optional<std::string>& status);
// True when "mom:{meeting}" exists as triggered or completed; false on any failure.
bool check_mom_idempotency(UploadQueue& queue, const std::string& meeting_id);
// Writes "mom:{meeting}" as triggered (an existing record keeps its created_at).
Status<UploadError> record_mom_triggered(UploadQueue& queue, const std::string& meeting_id);

}  // namespace quorvel::upload
