// Captures log lines while it lives (level, target, text), so tests can check
// what the code logged: every logger's lines (attach it after the filter is
// set), or one logger's lines at every level (its level is lowered to trace
// meanwhile and restored after).
#pragma once

#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/log.h"

namespace quorvel::testing {

struct LogLine {
  spdlog::level::level_enum level;
  std::string target;
  std::string text;
};

class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<Sink>(std::nullopt)) { log::attach_sink(sink_); }
  // Only the lines of the logger `target`, at every level.
  explicit LogCapture(const std::string& target)
      : sink_(std::make_shared<Sink>(target)), logger_(log::logger(target)), old_level_(logger_->level()) {
    log::attach_sink(sink_);
    logger_->set_level(spdlog::level::trace);
  }
  ~LogCapture() {
    log::detach_sink(sink_);
    if (logger_) logger_->set_level(old_level_);
  }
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
  // How many lines read exactly "<level> <text>", e.g. "warning [Vault] ...".
  int count(const std::string& level_and_text) const {
    int n = 0;
    for (const auto& l : lines()) {
      const auto level = spdlog::level::to_string_view(l.level);
      n += (std::string(level.data(), level.size()) + " " + l.text == level_and_text);
    }
    return n;
  }

 private:
  struct Sink : spdlog::sinks::base_sink<std::mutex> {
    explicit Sink(std::optional<std::string> only) : target(std::move(only)) {}
    const std::optional<std::string> target;  // null: every logger
    mutable std::mutex lines_mutex;
    std::vector<LogLine> lines;
    void sink_it_(const spdlog::details::log_msg& msg) override {
      std::string name(msg.logger_name.data(), msg.logger_name.size());
      if (target && name != *target) return;
      std::lock_guard lock(lines_mutex);
      lines.push_back({msg.level, std::move(name), std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}
  };
  std::shared_ptr<Sink> sink_;
  log::Logger logger_;
  spdlog::level::level_enum old_level_ = spdlog::level::off;
};

}  // namespace quorvel::testing
