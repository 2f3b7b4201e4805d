// Captures the lines one logger writes while the object lives (all levels).
#pragma once

#include <spdlog/sinks/ringbuffer_sink.h>

#include <memory>
#include <string>
#include <vector>

#include "base/log.h"

namespace quorvel::testing {

// Attaches a ring-buffer sink to a named logger and raises the logger to trace; the destructor
// removes exactly that sink and restores the saved level.
class LogCapture {
 public:
  explicit LogCapture(const std::string& target) : logger_(log::logger(target)) {
    // Keeps the last 256 formatted lines; older ones fall out and are no longer counted.
    sink_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
    // Formats each line as the level name, a space, then the message.
    sink_->set_pattern("%l %v");
    old_level_ = logger_->level();
    logger_->sinks().push_back(sink_);
    logger_->set_level(spdlog::level::trace);
  }
  ~LogCapture() {
    auto& sinks = logger_->sinks();
    std::erase(sinks, sink_);
    logger_->set_level(old_level_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Each line as "<level> <message>", e.g. "warning [Vault] ...".
  std::vector<std::string> lines() const { return sink_->last_formatted(); }
  // Counts lines equal to line once trailing newline and carriage-return characters are stripped,
  // so callers pass text without a line ending.
  int count(const std::string& line) const {
    int n = 0;
    for (auto& l : lines()) {
      std::string trimmed = l;
      while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r')) trimmed.pop_back();
      if (trimmed == line) ++n;
    }
    return n;
  }

 private:
  log::Logger logger_;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  spdlog::level::level_enum old_level_;
};

}  // namespace quorvel::testing
