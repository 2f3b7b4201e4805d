/*
 * Checks conversion between time points and RFC 3339 text. Formatting writes UTC with 0, 3, 6 or 9
 * fraction digits and ends in "+00:00" or "Z". Parsing accepts either suffix, lower case, a blank
 * separator and any offset, converts to UTC, and returns nullopt for malformed or out-of-range
 * text. Formatted text must parse back to the same nanosecond and sort in time order.
 */
#include "store/time_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quorvel::store {
namespace {

using namespace std::chrono;

// 2025-03-01T09:30:05 UTC
const TimePoint kBase = sys_days{year{2025} / 3 / 1} + hours{9} + minutes{30} + seconds{5};

TEST(TimeFormat, WritesShortestExactFraction) {
  struct Case {
    const char* name;
    nanoseconds frac;
    UtcSuffix suffix;
    const char* expected;
  };
  // The fraction is padded to the next of 3, 6 or 9 digits: 100 ms stays ".100", and 1 ns needs
  // all nine digits, ".000000001".
  const Case cases[] = {
      {"whole second has no fraction", nanoseconds{0}, UtcSuffix::PlusZero, "2025-03-01T09:30:05+00:00"},
      {"milliseconds take 3 digits", milliseconds{123}, UtcSuffix::PlusZero, "2025-03-01T09:30:05.123+00:00"},
      {"trailing zero kept within 3 digits", milliseconds{100}, UtcSuffix::PlusZero,
       "2025-03-01T09:30:05.100+00:00"},
      {"microseconds take 6 digits", microseconds{123456}, UtcSuffix::PlusZero,
       "2025-03-01T09:30:05.123456+00:00"},
      {"nanoseconds take 9 digits", nanoseconds{123456700}, UtcSuffix::PlusZero,
       "2025-03-01T09:30:05.123456700+00:00"},
      {"one nanosecond", nanoseconds{1}, UtcSuffix::PlusZero, "2025-03-01T09:30:05.000000001+00:00"},
      {"JSON form ends in Z", milliseconds{5}, UtcSuffix::Z, "2025-03-01T09:30:05.005Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format_rfc3339(kBase + c.frac, c.suffix), c.expected);
  }
  EXPECT_EQ(format_rfc3339(TimePoint{}, UtcSuffix::Z), "1970-01-01T00:00:00Z");
  // One nanosecond before the epoch formats as the last nanosecond of the previous day, so times
  // before 1970 round down rather than toward zero.
  EXPECT_EQ(format_rfc3339(TimePoint{} - nanoseconds{1}, UtcSuffix::Z), "1969-12-31T23:59:59.999999999Z");
}

TEST(TimeFormat, ParsesRfc3339AndConvertsToUtc) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<TimePoint> expected;
  };
  // A fraction past nine digits is cut, not rounded: .1234567899 gives 123456789 ns. Second 60
  // rolls over to 09:31:00, which is kBase + 55s.
  const Case cases[] = {
      {"database form", "2025-03-01T09:30:05.123+00:00", kBase + milliseconds{123}},
      {"Z form", "2025-03-01T09:30:05Z", kBase},
      {"lower-case t and z", "2025-03-01t09:30:05z", kBase},
      {"blank as separator", "2025-03-01 09:30:05Z", kBase},
      {"positive offset", "2025-03-01T11:00:05+01:30", kBase},
      {"negative offset crosses the day", "2025-02-28T23:30:05-10:00", kBase},
      {"long fraction is cut at nanoseconds", "2025-03-01T09:30:05.1234567899Z",
       kBase + nanoseconds{123456789}},
      {"leap second lands on the next second", "2025-03-01T09:30:60Z", kBase + seconds{55}},
      {"no offset", "2025-03-01T09:30:05", std::nullopt},
      {"month 13", "2025-13-01T09:30:05Z", std::nullopt},
      {"30 February", "2025-02-30T09:30:05Z", std::nullopt},
      {"hour 24", "2025-03-01T24:00:00Z", std::nullopt},
      {"empty fraction", "2025-03-01T09:30:05.Z", std::nullopt},
      {"offset without colon", "2025-03-01T09:30:05+0000", std::nullopt},
      {"trailing text", "2025-03-01T09:30:05Zx", std::nullopt},
      {"date only", "2025-03-01", std::nullopt},
      {"year beyond what the clock holds", "9999-01-01T00:00:00Z", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_rfc3339(c.text), c.expected);
  }
}

TEST(TimeFormat, RoundTripsAndSortsAsText) {
  // Times within one second and across seconds: text order must be time order.
  std::vector<TimePoint> times = {kBase,
                                  kBase + milliseconds{1},
                                  kBase + milliseconds{100},
                                  kBase + nanoseconds{100000001},
                                  kBase + microseconds{100001},
                                  kBase + milliseconds{999},
                                  kBase + seconds{1},
                                  kBase + seconds{1} + nanoseconds{1},
                                  kBase + hours{24 * 400}};
  std::vector<std::string> texts;
  for (auto t : times) {
    const std::string text = format_rfc3339(t, UtcSuffix::PlusZero);
    // Both suffix forms must round-trip exactly, down to single nanoseconds.
    EXPECT_EQ(parse_rfc3339(text), t) << text;
    EXPECT_EQ(parse_rfc3339(format_rfc3339(t, UtcSuffix::Z)), t);
    texts.push_back(text);
  }
  std::vector<std::string> sorted = texts;
  std::sort(sorted.begin(), sorted.end());
  // Uneven fraction lengths still sort correctly, because '+' sorts before '.' and '0'. For
  // example, "05+00:00" comes before "05.001+00:00", and ".100+" comes before ".100000001+".
  EXPECT_EQ(sorted, texts);
}

}  // namespace
}  // namespace quorvel::store
