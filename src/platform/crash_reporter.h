// Crash reporting: messages at a level and breadcrumbs that travel with the
// next report. Built once at start from the environment (see
// crash_settings.h); NullCrashReporter when reporting is off. Thread-safe.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace quorvel {

enum class CrashLevel { Debug, Info, Warning, Error, Fatal };

class CrashReporter {
 public:
  virtual ~CrashReporter() = default;
  virtual void capture_message(CrashLevel level, std::string_view message) = 0;
  virtual void add_breadcrumb(std::string_view category, std::string_view message) = 0;
  // Waits at most `limit` until what was captured so far has left (or failed
  // to); true when nothing is left. A reporter that sends nothing is done.
  virtual bool flush(std::chrono::milliseconds /*limit*/) { return true; }
};

class NullCrashReporter final : public CrashReporter {
 public:
  void capture_message(CrashLevel, std::string_view) override {}
  void add_breadcrumb(std::string_view, std::string_view) override {}
};

}  // namespace quorvel
