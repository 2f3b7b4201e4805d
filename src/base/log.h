// Process-wide logging: one named spdlog logger per module target
// ("quorvel_lib::audio::engine"), all writing to standard error through one sink.
//
// The filter comes from QUORVEL_LOG, a comma list of "level" or "target=level"
// entries (e.g. "info" or "quorvel_lib::upload=debug,warn"). A target entry
// applies to that target and every target below it ("a::b" covers "a::b::c");
// the most specific entry wins. Unset: errors only. QUORVEL_LOG_STYLE is
// "auto" (default), "always" or "never" for colour.
//
// logger() may be called from any thread, before or after init_logging().
#pragma once

#include <spdlog/spdlog.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::log {

using Logger = std::shared_ptr<spdlog::logger>;

// The logger of one target; created on first use with the current filter.
Logger logger(std::string_view target);

// Reads QUORVEL_LOG / QUORVEL_LOG_STYLE and applies them to every logger, now
// and later. Only the first call has an effect; later calls return false.
bool init_logging();

// The filter as parsed from a QUORVEL_LOG value (exposed for tests).
struct Filter {
  spdlog::level::level_enum default_level = spdlog::level::err;
  std::vector<std::pair<std::string, spdlog::level::level_enum>> targets;
  spdlog::level::level_enum level_for(std::string_view target) const;
};
Filter parse_filter(std::string_view spec);

// Replaces the active filter (tests; init_logging uses it too).
void set_filter(Filter filter);

// Adds or removes a further destination for every logger's lines (tests
// capture lines this way). Lines still pass each logger's level first.
void attach_sink(spdlog::sink_ptr sink);
void detach_sink(const spdlog::sink_ptr& sink);

}  // namespace quorvel::log
