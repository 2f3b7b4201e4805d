// UploadQueue: the shared state `queue` of the upload subsystem, built once in
// setup and alive until the process ends. It holds the local database's store
// (`db`, shared with the library), the processor's HTTP and backend clients,
// the processor's wake-up signal and stop signal, the per-user access tokens
// (memory only, behind a reader-writer lock) with their notification, and it
// emits "upload:stats", "upload:progress" and "upload:auth-required" through
// the shell. Token and event methods may be called from any thread;
// process_entry and request_auth_token only from the processor's task.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>

#include "base/clock.h"
#include "platform/http_client.h"
#include "store/store.h"
#include "upload/queue_signals.h"
#include "upload/supabase.h"
#include "upload/upload_error.h"
#include "upload/upload_types.h"

namespace quorvel {
class App;
class Runtime;
}  // namespace quorvel

namespace quorvel::upload {

// Synced and cancelled entries older than this are deleted when the processor starts.
inline constexpr std::uint32_t kQueueCleanupDays = 7;
// Longest idle wait when no entry is due; a wake-up ends it earlier.
inline constexpr std::chrono::seconds kProcessorIdleWait{30};
// Pause after a failed due-entry query and before handling the same entry twice in a row.
inline constexpr std::chrono::seconds kProcessorRetryPause{5};
// Longest wait for the page's answer to "upload:auth-required".
inline constexpr std::chrono::seconds kAuthWait{60};

inline constexpr const char* kStatsEvent = "upload:stats";
inline constexpr const char* kProgressEvent = "upload:progress";
inline constexpr const char* kAuthRequiredEvent = "upload:auth-required";

struct QueueTiming {
  std::chrono::nanoseconds idle_wait = kProcessorIdleWait;
  std::chrono::nanoseconds retry_pause = kProcessorRetryPause;
  std::chrono::nanoseconds auth_wait = kAuthWait;
  // When the page leaves a token request unanswered, the entry's next attempt
  // moves this much later (not counted as an attempt), so other users' entries
  // go ahead meanwhile.
  std::chrono::seconds auth_defer = kAuthWait;
};

struct QueueDeps {
  // The backend the processor talks to.
  BackendSettings backend = BackendSettings::from_build();
  // Null: a CurlHttpClient with the limits 120 s overall and 10 s to connect.
  std::unique_ptr<HttpClient> http;
  // Null: real time.
  std::shared_ptr<QueueWaits> waits;
  QueueTiming timing;
  // "now" of new entries and of the idempotency records.
  std::shared_ptr<const WallClock> clock = system_wall_clock();
  // The local-retention sweep after a synced upload (the composition root
  // passes the library's sweep); null: none.
  std::function<void(store::Store&)> apply_local_retention;
  // New entry ids; null: random version 4 UUIDs.
  std::function<std::string()> new_entry_id;
};

class UploadQueue {
 public:
  // Nothing runs yet and nothing is read from the database. `app` must outlive the queue.
  UploadQueue(App& app, std::shared_ptr<store::Store> db, QueueDeps deps = {});
  ~UploadQueue();
  UploadQueue(const UploadQueue&) = delete;
  UploadQueue& operator=(const UploadQueue&) = delete;

  // The local database; the library and the start-up sweeps use the same store.
  const std::shared_ptr<store::Store> db;

  App& app() const { return app_; }
  Runtime& runtime() const;
  const SupabaseClient& backend() const { return backend_; }
  const QueueTiming& timing() const { return timing_; }
  QueueWaits& waits() const { return *waits_; }
  const WallClock& clock() const { return *clock_; }
  WakeSignal& wake() { return wake_; }
  TokenNotify& token_notify() { return token_notify_; }
  std::string new_entry_id() const;

  // ---- access tokens (memory only) -----------------------------------------
  // A copy of the user's token, if any.
  std::optional<std::string> auth_token_for(const std::string& user_id) const;
  // Stores the token (empty user id or token, or one no request could carry:
  // nothing), then wakes every token waiter and the processor.
  void update_upload_auth_token(const std::string& user_id, const std::string& access_token);
  // Forgets the user's token only while it is still the refused one. No signal.
  void invalidate_auth_token(const std::string& user_id, const std::string& rejected_token);
  // Forgets every token. No signal.
  void clear_upload_auth_tokens();

  // ---- events ----------------------------------------------------------------
  // Counts the whole queue and emits "upload:stats"; a failed count sends nothing.
  void emit_stats();
  // Emits "upload:progress" for the entry with the new status and message.
  void emit_progress(const UploadEntry& entry, UploadStatus status,
                     const std::optional<std::string>& message);

  // ---- the processor's steps -------------------------------------------------
  // Takes one due entry through every step of an upload and records the outcome.
  void process_entry(const UploadEntry& entry);
  // Registers as a token waiter, emits "upload:auth-required", and waits until a
  // token for the user is at hand, any token update arrives, or the wait limit
  // passes. True unless the limit passed (or the queue stopped).
  bool request_auth_token(const std::string& user_id);
  // Records a failed upload step by its error category.
  void handle_upload_failure(const UploadEntry& entry, const std::string& token, const UploadError& error);

  // ---- stop ------------------------------------------------------------------
  // Ends every wait; the processor returns after its current step and writes no
  // further outcome, as if the process had ended there. The product never stops.
  void stop();
  bool stopping() const { return stop_.stopped(); }
  // Waits until a started processor has returned (after stop()).
  void wait_processor_finished();

 private:
  friend void run_upload_processor(std::shared_ptr<UploadQueue> queue);
  friend void spawn_upload_processor(const std::shared_ptr<UploadQueue>& queue);
  enum class Write { Done, Failed, Cancelled };
  // Runs `write` on the blocking pool unless the entry was cancelled since it
  // was taken: a cancel that arrives during an upload is kept.
  Write write_outcome(const UploadEntry& entry, const std::function<DbStatus(store::UploadEntries&)>& write,
                      UploadError* error = nullptr);
  // After an unanswered token request the entry waits before its next attempt.
  void ask_for_token(const UploadEntry& entry);
  void succeed(const UploadEntry& entry, const std::string& token);
  void sync_failed(const UploadEntry& entry, const std::string& token, const char* context);

  App& app_;
  std::unique_ptr<HttpClient> http_;
  SupabaseClient backend_;
  std::shared_ptr<QueueWaits> waits_;
  QueueTiming timing_;
  std::shared_ptr<const WallClock> clock_;
  std::function<void(store::Store&)> retention_;
  std::function<std::string()> new_id_;

  WakeSignal wake_;
  TokenNotify token_notify_;
  StopSignal stop_;
  std::atomic<bool> processor_started_{false};

  mutable std::shared_mutex tokens_mutex_;
  std::map<std::string, std::string, std::less<>> tokens_;  // guarded by tokens_mutex_
};

// Starts the processor as a task on the application's runtime, holding its own
// reference to the queue. Returns at once; the task runs until stop().
void spawn_upload_processor(const std::shared_ptr<UploadQueue>& queue);

// The processor's body: start-up repairs, then one due entry after another.
void run_upload_processor(std::shared_ptr<UploadQueue> queue);

// permanent: Database, FileNotFound, Io, Duplicate, UploadRejected;
// auth_expired: AuthExpired; retriable: Http, Other.
ErrorCategory classify_upload_error(const UploadError& error);

// True when the file's metadata can be read; any failure counts as missing.
bool audio_file_exists(const std::filesystem::path& path);

}  // namespace quorvel::upload
