// Captures the lines of every logger while it lives (level, target, text), so
// tests can check what the code logged. Attach it after the filter is set.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>

#include "base/log.h"

namespace quorvel::testing {

struct LogLine {
  spdlog::level::level_enum level;
  std::string target;
  std::string text;
};

class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<Sink>()) { log::attach_sink(sink_); }
  ~LogCapture() { log::detach_sink(sink_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> lines() const {
    std::lock_guard lock(sink_->lines_mutex);
    return sink_->lines;
  }
  // How many lines with exactly this level and text were logged.
  int count(spdlog::level::level_enum level, const std::string& text) const {
    int n = 0;
    for (const auto& l : lines()) n += (l.level == level && l.text == text);
    return n;
  }

 private:
  struct Sink : spdlog::sinks::base_sink<std::mutex> {
    mutable std::mutex lines_mutex;
    std::vector<LogLine> lines;
    void sink_it_(const spdlog::details::log_msg& msg) override {
      std::lock_guard lock(lines_mutex);
      lines.push_back({msg.level, std::string(msg.logger_name.data(), msg.logger_name.size()),
                       std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}
  };
  std::shared_ptr<Sink> sink_;
};

}  // namespace quorvel::testing
