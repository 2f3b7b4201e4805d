/*
 * Queues crash events as envelope texts and sends them from one worker thread. capture_message
 * builds an envelope carrying the breadcrumbs recorded so far and appends it to pending_ under
 * mutex_. run takes envelopes one at a time and releases the lock while post sends each one
 * through libcurl. It signals drained_ once the queue is empty so flush can return. The destructor
 * sets stop_, empties the queue and joins the worker, which first finishes any post already
 * running.
 */
#include "platform/crash_envelope_reporter.h"

#include <curl/curl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <mutex>
#include <random>

#include "base/build_config.h"

namespace quorvel {
namespace {

std::string random_event_id() {
  static std::mutex mutex;
  static std::mt19937_64 rng{std::random_device{}()};
  std::lock_guard lock(mutex);
  // Two 64-bit draws, each printed as 16 hex digits, give a 32-character id. The static mutex
  // guards the generator, which every thread shares.
  return fmt::format("{:016x}{:016x}", rng(), rng());
}

double unix_seconds(std::chrono::system_clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

std::string rfc3339_now() {
  auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", now);
}

// Returning the full size tells libcurl every byte was taken, so the response body is dropped
// rather than going to libcurl's default output.
size_t discard_body(char*, size_t size, size_t count, void*) { return size * count; }

void init_curl_once() {
  static std::once_flag once;
  // call_once runs curl_global_init once per process, however many reporters are built.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string_view crash_level_word(CrashLevel level) {
  switch (level) {
    case CrashLevel::Debug:
      return "debug";
    case CrashLevel::Info:
      return "info";
    case CrashLevel::Warning:
      return "warning";
    case CrashLevel::Error:
      return "error";
    case CrashLevel::Fatal:
      return "fatal";
  }
  // This is reached only for a value outside the enumerators.
  return "error";
}

CrashEnvelopeReporter::CrashEnvelopeReporter(CrashSettings settings, CrashEnvelopeOptions options)
    : settings_(std::move(settings)),
      options_(options),
      url_(settings_.dsn ? settings_.dsn->envelope_url() : std::string()),
      auth_header_(
          fmt::format("X-Sentry-Auth: Sentry sentry_version=7, sentry_client=quorvel/{}, sentry_key={}",
                      settings_.release, settings_.dsn ? settings_.dsn->public_key : std::string())) {
  init_curl_once();
  // The worker starts last, after every member it touches is set.
  worker_ = std::thread([this] { run(); });
}

CrashEnvelopeReporter::~CrashEnvelopeReporter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    // Clearing the queue before waking the worker drops undelivered reports instead of delaying
    // shutdown with more posts.
    pending_.clear();
  }
  wake_.notify_all();
  worker_.join();
}

std::string CrashEnvelopeReporter::build_envelope(CrashLevel level, std::string_view message) {
  const std::string event_id = random_event_id();
  Json event = {
      {"event_id", event_id},
      {"timestamp", unix_seconds(std::chrono::system_clock::now())},
      {"platform", "native"},
      {"level", crash_level_word(level)},
      {"logger", "quorvel"},
      {"message", {{"formatted", std::string(message)}}},
      {"release", settings_.release},
      {"environment", settings_.environment},
      {"sdk", {{"name", "quorvel.crash"}, {"version", settings_.release}}},
  };
  {
    std::lock_guard lock(mutex_);
    // The breadcrumbs are copied under the lock, so a crumb added concurrently is either wholly in
    // this event or not in it at all.
    if (!breadcrumbs_.empty()) {
      Json values = Json::array();
      for (const auto& b : breadcrumbs_) values.push_back(b);
      event["breadcrumbs"] = {{"values", std::move(values)}};
    }
  }
  const auto replace = Json::error_handler_t::replace;
  // With the replace handler, invalid UTF-8 in the message becomes replacement characters instead
  // of making dump throw.
  std::string payload = event.dump(-1, ' ', false, replace);
  Json header = {{"event_id", event_id}, {"sent_at", rfc3339_now()}};
  // length is the payload's byte count. The envelope is three newline-terminated lines: the
  // header, the item header, then the payload.
  Json item = {{"type", "event"}, {"length", payload.size()}};
  return header.dump() + "\n" + item.dump() + "\n" + payload + "\n";
}

void CrashEnvelopeReporter::capture_message(CrashLevel level, std::string_view message) {
  // With sample_rate 0.25, a message is kept only when the draw is below 0.25; at 1.0 or above no
  // draw happens. The generator is thread-local, so no lock is needed.
  if (settings_.sample_rate < 1.0) {
    static thread_local std::mt19937 rng{std::random_device{}()};
    if (std::uniform_real_distribution<double>(0.0, 1.0)(rng) >= settings_.sample_rate) return;
  }
  // The envelope is built before mutex_ is taken, because build_envelope locks mutex_ itself to
  // read the breadcrumbs.
  std::string envelope = build_envelope(level, message);
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    // Once max_pending (32 by default) envelopes wait, the oldest is dropped to make room.
    if (pending_.size() >= options_.max_pending) pending_.pop_front();
    pending_.push_back(std::move(envelope));
  }
  wake_.notify_one();
}

void CrashEnvelopeReporter::add_breadcrumb(std::string_view category, std::string_view message) {
  Json crumb = {{"timestamp", unix_seconds(std::chrono::system_clock::now())},
                {"category", std::string(category)},
                {"message", std::string(message)}};
  std::lock_guard lock(mutex_);
  breadcrumbs_.push_back(std::move(crumb));
  while (breadcrumbs_.size() > options_.max_breadcrumbs) breadcrumbs_.pop_front();
}

bool CrashEnvelopeReporter::flush(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // The wait needs both an empty queue and no post in flight, because run pops an envelope before
  // sending it.
  return drained_.wait_for(lock, limit, [&] { return pending_.empty() && !in_flight_; });
}

void CrashEnvelopeReporter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !pending_.empty(); });
    if (stop_) break;
    std::string envelope = std::move(pending_.front());
    pending_.pop_front();
    in_flight_ = true;
    // The lock is released during post so capture_message and flush are not held up by the
    // network.
    lock.unlock();
    post(envelope);
    lock.lock();
    in_flight_ = false;
    if (pending_.empty()) drained_.notify_all();
  }
  // Clearing in_flight_ and notifying on stop also wakes any flush still waiting.
  in_flight_ = false;
  drained_.notify_all();
}

void CrashEnvelopeReporter::post(const std::string& envelope) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/x-sentry-envelope");
  headers = curl_slist_append(headers, auth_header_.c_str());
  headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
  curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // NOSIGNAL keeps libcurl from using signals, which matters on this background thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // libcurl sends straight from this buffer without copying it, so envelope must live until
  // curl_easy_perform returns; it does, as the caller's argument.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envelope.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(envelope.size()));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.total_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard_body);
  // A report that cannot be delivered is dropped; reporting must never fail the app.
  (void)curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
}

std::unique_ptr<CrashReporter> make_crash_reporter(const CrashSettings& settings) {
  if (!settings.dsn) return std::make_unique<NullCrashReporter>();
  return std::make_unique<CrashEnvelopeReporter>(settings);
}

std::unique_ptr<CrashReporter> start_crash_reporting() {
  return make_crash_reporter(crash_settings_from_env(process_environment(), build::kCrashDsn));
}

}  // namespace quorvel
