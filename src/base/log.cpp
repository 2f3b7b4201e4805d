/*
 * Keeps one registry of named spdlog loggers that all write through one fan-out sink to standard
 * error plus any sink a test attaches. A logger is created on first request with its level from
 * the current filter; set_filter recomputes the level of each existing logger. init_logging reads
 * the environment once and applies it through set_filter. The registry's mutex guards the filter,
 * the logger map and the initialised flag.
 */
#include "base/log.h"

#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/dist_sink.h>

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace quorvel::log {
namespace {

struct Registry {
  std::mutex mutex;
  std::shared_ptr<spdlog::sinks::ansicolor_stderr_sink_mt> sink =
      std::make_shared<spdlog::sinks::ansicolor_stderr_sink_mt>(spdlog::color_mode::automatic);
  // Every logger writes here: standard error, plus any sink a test attaches.
  std::shared_ptr<spdlog::sinks::dist_sink_mt> fan_out =
      std::make_shared<spdlog::sinks::dist_sink_mt>(std::vector<spdlog::sink_ptr>{sink});
  Filter filter;
  std::unordered_map<std::string, Logger> loggers;
  bool initialised = false;
};

Registry& registry() {
  static Registry* r = new Registry();  // never destroyed: loggers outlive static teardown
  return *r;
}

// Only these six words are levels; any other word, "warning" or "critical" included, is not, so a
// bare entry with such a word is read by parse_filter as a target name.
std::optional<spdlog::level::level_enum> parse_level(std::string_view word) {
  static const std::pair<std::string_view, spdlog::level::level_enum> kLevels[] = {
      {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug}, {"info", spdlog::level::info},
      {"warn", spdlog::level::warn},   {"error", spdlog::level::err},   {"off", spdlog::level::off},
  };
  for (const auto& [name, level] : kLevels) {
    if (word == name) return level;
  }
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool covers(std::string_view prefix, std::string_view target) {
  if (target.substr(0, prefix.size()) != prefix) return false;
  // Matches whole path segments: "a::b" covers "a::b" and "a::b::c" but not "a::bc".
  return target.size() == prefix.size() || target.substr(prefix.size(), 2) == "::";
}

}  // namespace

spdlog::level::level_enum Filter::level_for(std::string_view target) const {
  size_t best = 0;
  bool found = false;
  auto level = default_level;
  for (const auto& [prefix, lvl] : targets) {
    // The longest covering prefix wins, and through >= a later entry of equal length replaces an
    // earlier one; with "a=info,a::b=debug", "a::b::c" gets debug and "a::x" gets info.
    if (covers(prefix, target) && (!found || prefix.size() >= best)) {
      best = prefix.size();
      level = lvl;
      found = true;
    }
  }
  return level;
}

Filter parse_filter(std::string_view spec) {
  Filter filter;
  while (!spec.empty()) {
    size_t comma = spec.find(',');
    std::string_view entry = trim(spec.substr(0, comma));
    spec = comma == std::string_view::npos ? std::string_view{} : spec.substr(comma + 1);
    if (entry.empty()) continue;
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) {
      // Bare level words set the default, the last one winning: "info,warn" leaves warn.
      if (auto level = parse_level(entry)) {
        filter.default_level = *level;
      } else {
        // A bare target name means "everything of it".
        filter.targets.emplace_back(std::string(entry), spdlog::level::trace);
      }
      continue;
    }
    auto level = parse_level(trim(entry.substr(eq + 1)));
    if (!level) continue;  // unknown level words are ignored, as with any bad entry
    filter.targets.emplace_back(std::string(trim(entry.substr(0, eq))), *level);
  }
  return filter;
}

Logger logger(std::string_view target) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.loggers.find(std::string(target));
  if (it != r.loggers.end()) return it->second;
  auto created = std::make_shared<spdlog::logger>(std::string(target), r.fan_out);
  // Timestamps are UTC with a microsecond fraction; %^ and %$ mark the coloured level field.
  created->set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%-5l%$ %n: %v", spdlog::pattern_time_type::utc);
  created->set_level(r.filter.level_for(target));
  r.loggers.emplace(std::string(target), created);
  return created;
}

void set_filter(Filter filter) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.filter = std::move(filter);
  for (auto& [name, l] : r.loggers) l->set_level(r.filter.level_for(name));
}

void attach_sink(spdlog::sink_ptr sink) { registry().fan_out->add_sink(std::move(sink)); }

void detach_sink(const spdlog::sink_ptr& sink) { registry().fan_out->remove_sink(sink); }

bool init_logging() {
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.initialised) return false;
    r.initialised = true;
    const char* style = std::getenv("QUORVEL_LOG_STYLE");
    std::string_view s = style ? style : "auto";
    // Any other value, or none, gives automatic colour.
    r.sink->set_color_mode(s == "always"  ? spdlog::color_mode::always
                           : s == "never" ? spdlog::color_mode::never
                                          : spdlog::color_mode::automatic);
  }
  // The lock is released before this because set_filter takes the same non-recursive mutex; an
  // unset QUORVEL_LOG parses as empty, keeping the error-only default.
  const char* spec = std::getenv("QUORVEL_LOG");
  set_filter(parse_filter(spec ? spec : ""));
  return true;
}

}  // namespace quorvel::log
