// The crash-report client: turns each captured message into an event envelope
// and posts it to the DSN's ingest URL over libcurl, from one background
// thread, so a caller never waits on the network. Breadcrumbs (the last 100)
// travel with every later event. Pending envelopes beyond a small bound are
// dropped (oldest first); what is still queued when the reporter goes away is
// dropped too. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/json.h"
#include "platform/crash_reporter.h"
#include "platform/crash_settings.h"

namespace quorvel {

struct CrashEnvelopeOptions {
  std::chrono::milliseconds connect_timeout{2000};
  std::chrono::milliseconds total_timeout{5000};  // per envelope
  std::size_t max_pending = 32;
  std::size_t max_breadcrumbs = 100;
};

class CrashEnvelopeReporter final : public CrashReporter {
 public:
  // `settings.dsn` must be set (make_crash_reporter picks the null reporter otherwise).
  explicit CrashEnvelopeReporter(CrashSettings settings, CrashEnvelopeOptions options = {});
  ~CrashEnvelopeReporter() override;

  void capture_message(CrashLevel level, std::string_view message) override;
  void add_breadcrumb(std::string_view category, std::string_view message) override;

  // Waits until every envelope queued so far was sent (or failed), at most
  // `limit`; true when the queue drained.
  bool flush(std::chrono::milliseconds limit) override;

  // The envelope text of one message event (exposed for tests).
  std::string build_envelope(CrashLevel level, std::string_view message);

 private:
  void run();
  void post(const std::string& envelope);

  const CrashSettings settings_;
  const CrashEnvelopeOptions options_;
  const std::string url_;
  const std::string auth_header_;

  std::mutex mutex_;
  std::condition_variable wake_;     // new work or stop
  std::condition_variable drained_;  // queue empty and nothing in flight
  std::deque<std::string> pending_;  // GUARDED_BY(mutex_)
  std::deque<Json> breadcrumbs_;     // GUARDED_BY(mutex_)
  bool in_flight_ = false;           // GUARDED_BY(mutex_)
  bool stop_ = false;                // GUARDED_BY(mutex_)
  std::thread worker_;
};

// The envelope reporter when the settings carry a DSN, else the null reporter.
std::unique_ptr<CrashReporter> make_crash_reporter(const CrashSettings& settings);

// The desktop start's first step: settings from this process's environment
// and the built-in DSN (build setting QUORVEL_CRASH_DSN), then the reporter.
// Logs nothing (the logger starts later, in setup).
std::unique_ptr<CrashReporter> start_crash_reporting();

std::string_view crash_level_word(CrashLevel level);

}  // namespace quorvel
