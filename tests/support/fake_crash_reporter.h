// A CrashReporter that records every message and breadcrumb instead of sending
// them, for tests of code that reports failures. Thread-safe.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/crash_reporter.h"

namespace quorvel::testing {

// Keeps messages and breadcrumbs in separate lists, each in arrival order; the readers return
// copies taken under the lock, so a test can inspect them while other threads still report.
class FakeCrashReporter final : public CrashReporter {
 public:
  struct Message {
    CrashLevel level;
    std::string text;
  };
  struct Breadcrumb {
    std::string category;
    std::string message;
  };

  void capture_message(CrashLevel level, std::string_view message) override {
    std::lock_guard lock(mutex_);
    // The view is copied into a string because the caller's text need not outlive the call.
    messages_.push_back({level, std::string(message)});
  }
  void add_breadcrumb(std::string_view category, std::string_view message) override {
    std::lock_guard lock(mutex_);
    breadcrumbs_.push_back({std::string(category), std::string(message)});
  }

  std::vector<Message> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<Breadcrumb> breadcrumbs() const {
    std::lock_guard lock(mutex_);
    return breadcrumbs_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  std::vector<Breadcrumb> breadcrumbs_;
};

}  // namespace quorvel::testing
