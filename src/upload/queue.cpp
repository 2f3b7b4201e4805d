/*
 * Builds the shared upload queue, filling each dependency left null with a production default, and
 * keeps per-user access tokens in memory behind a reader-writer lock. Storing a token wakes both
 * the token waiters and the processor's idle wait, while forgetting one signals nobody. Events go
 * out through the application shell. stop() sets the stop flag before interrupting both waits, and
 * spawn_upload_processor starts at most one processor per queue.
 */
#include "upload/queue.h"

#include <mutex>
#include <system_error>

#include "base/log.h"
#include "base/uuid.h"
#include "platform/app.h"
#include "platform/curl_http_client.h"
#include "upload/header_values.h"
#include "upload/upload_json.h"

namespace quorvel::upload {
namespace {

std::unique_ptr<HttpClient> default_http_client() {
  return std::make_unique<CurlHttpClient>(CurlHttpOptions{kHttpTimeout, kHttpConnectTimeout});
}

}  // namespace

// The member order matters: backend_ is built from *http_, so http_ must be declared and set
// before it.
UploadQueue::UploadQueue(App& app, std::shared_ptr<store::Store> database, QueueDeps deps)
    : db(std::move(database)),
      app_(app),
      http_(deps.http ? std::move(deps.http) : default_http_client()),
      backend_(*http_, std::move(deps.backend)),
      waits_(deps.waits ? std::move(deps.waits) : real_queue_waits()),
      timing_(deps.timing),
      clock_(deps.clock ? std::move(deps.clock) : system_wall_clock()),
      retention_(std::move(deps.apply_local_retention)),
      new_id_(std::move(deps.new_entry_id)) {}

UploadQueue::~UploadQueue() = default;

Runtime& UploadQueue::runtime() const { return app_.runtime(); }

// Without an injected generator, each id is a random version 4 UUID.
std::string UploadQueue::new_entry_id() const { return new_id_ ? new_id_() : random_uuid_v4(); }

// A shared lock lets many readers look up tokens at once. The copy is returned, so the caller
// keeps a usable value even if the token is replaced or forgotten afterwards.
std::optional<std::string> UploadQueue::auth_token_for(const std::string& user_id) const {
  std::shared_lock lock(tokens_mutex_);
  auto it = tokens_.find(user_id);
  if (it == tokens_.end()) return std::nullopt;
  return it->second;
}

void UploadQueue::update_upload_auth_token(const std::string& user_id, const std::string& access_token) {
  // Refused values are dropped without any error or signal, so nothing that a request would reject
  // is ever stored.
  if (user_id.empty() || access_token.empty() || !usable_auth_token(access_token)) return;
  {
    std::unique_lock lock(tokens_mutex_);
    tokens_.insert_or_assign(user_id, access_token);
  }
  // The notifications come after the lock is released, so woken waiters can read the new token at
  // once.
  token_notify_.notify_all();
  wake_.notify();
}

void UploadQueue::invalidate_auth_token(const std::string& user_id, const std::string& rejected_token) {
  std::unique_lock lock(tokens_mutex_);
  auto it = tokens_.find(user_id);
  // Comparing against the refused token means a fresh token stored in between is not erased.
  if (it != tokens_.end() && it->second == rejected_token) tokens_.erase(it);
}

void UploadQueue::clear_upload_auth_tokens() {
  std::unique_lock lock(tokens_mutex_);
  tokens_.clear();
}

void UploadQueue::emit_stats() {
  // This reads the database on the caller's thread. A failed count sends no event at all.
  auto stats = db->upload_entries().queue_stats(std::nullopt);
  if (!stats) return;
  (void)app_.shell().emit(kStatsEvent, to_json(UploadStatsEvent{*stats}));
}

void UploadQueue::emit_progress(const UploadEntry& entry, UploadStatus status,
                                const std::optional<std::string>& message) {
  UploadProgressEvent event{entry.id, entry.meeting_id, status, message, entry.retry_count};
  (void)app_.shell().emit(kProgressEvent, to_json(event));
}

void UploadQueue::stop() {
  // The flag is set before the interrupts, so any waiter woken by them already sees stopping() as
  // true.
  stop_.stop();
  wake_.interrupt();
  token_notify_.interrupt();
}

void UploadQueue::wait_processor_finished() {
  // Without a started processor nothing would ever mark it finished, so the wait is skipped.
  if (processor_started_.load()) stop_.wait_finished();
}

void spawn_upload_processor(const std::shared_ptr<UploadQueue>& queue) {
  // exchange() makes a second call, even from another thread, return without starting another
  // task. The task's own shared_ptr keeps the queue alive while it runs.
  if (!queue || queue->processor_started_.exchange(true)) return;
  queue->runtime().spawn([queue] { run_upload_processor(queue); });
}

ErrorCategory classify_upload_error(const UploadError& error) {
  switch (error.kind()) {
    case UploadError::Kind::Database:
    case UploadError::Kind::FileNotFound:
    case UploadError::Kind::Io:
    case UploadError::Kind::Duplicate:
    case UploadError::Kind::UploadRejected:
      return ErrorCategory::Permanent;
    case UploadError::Kind::AuthExpired:
      return ErrorCategory::AuthExpired;
    case UploadError::Kind::Http:
    case UploadError::Kind::Other:
      return ErrorCategory::Retriable;
  }
  // Reached only for a value outside the listed kinds, which is then treated as retriable.
  return ErrorCategory::Retriable;
}

bool audio_file_exists(const std::filesystem::path& path) {
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  // The error_code overload does not throw; any error, such as a missing permission on a parent
  // directory, counts as absent.
  return !ec && std::filesystem::exists(st);
}

}  // namespace quorvel::upload
