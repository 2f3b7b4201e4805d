/*
 * Checks how a text filter spec maps logger targets to spdlog levels, and that set_filter also
 * changes loggers that logger() created earlier. The second test changes the process-wide filter,
 * so it restores an empty Filter before it returns.
 */
#include "base/log.h"

#include <gtest/gtest.h>

namespace quorvel::log {
namespace {

TEST(LogFilter, LevelsByTarget) {
  struct Case {
    const char* name;
    const char* spec;
    const char* target;
    spdlog::level::level_enum expected;
  };
  // Each row pins one rule. An empty spec yields err. Targets match by whole :: segments, not by
  // string prefix. The longest matching target wins. An unknown level word is dropped. Spaces
  // around entries and around = are trimmed.
  const Case cases[] = {
      {"unset means errors only", "", "quorvel_lib", spdlog::level::err},
      {"bare level applies everywhere", "info", "quorvel_lib::audio::engine", spdlog::level::info},
      {"target covers its children", "quorvel_lib::upload=debug", "quorvel_lib::upload::queue",
       spdlog::level::debug},
      {"target does not cover siblings by prefix", "quorvel_lib::up=debug", "quorvel_lib::upload",
       spdlog::level::err},
      {"other targets keep the default", "quorvel_lib::upload=debug,warn", "quorvel_lib::audio",
       spdlog::level::warn},
      {"most specific entry wins", "quorvel_lib=info,quorvel_lib::audio=trace", "quorvel_lib::audio::engine",
       spdlog::level::trace},
      {"bad level ignored", "quorvel_lib=loud", "quorvel_lib", spdlog::level::err},
      {"blanks around entries", " info , quorvel_lib = off ", "quorvel_lib", spdlog::level::off},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_filter(c.spec).level_for(c.target), c.expected);
  }
}

TEST(LogFilter, AppliesToExistingAndNewLoggers) {
  auto before = logger("quorvel_lib::test::before");
  set_filter(parse_filter("quorvel_lib::test=debug"));
  EXPECT_EQ(before->level(), spdlog::level::debug);
  EXPECT_EQ(logger("quorvel_lib::test::after")->level(), spdlog::level::debug);
  EXPECT_EQ(logger("quorvel_lib::other")->level(), spdlog::level::err);
  // Asking for a name a second time returns the same logger handle.
  EXPECT_EQ(logger("quorvel_lib::test::before"), before);
  // Resetting here keeps the debug level from leaking into later tests.
  set_filter(Filter{});
}

}  // namespace
}  // namespace quorvel::log
