/*
 * Tests that SemVer::parse accepts only strict three-part versions, with an optional leading "v",
 * a pre-release part and a build part, and that printing the result drops the "v". It also tests
 * that the comparison operators follow semantic-version precedence and ignore build metadata.
 */
#include "context/semver.h"

#include <gtest/gtest.h>

namespace quorvel::context {
namespace {

TEST(SemVer, ParsesAndPrints) {
  struct Case {
    const char* text;
    bool ok;
    const char* printed;
  };
  // Refused inputs: two or four numeric parts, a leading zero in a number or in a numeric
  // pre-release identifier, an empty pre-release part, an empty identifier between dots, and a
  // non-digit in a number.
  const Case cases[] = {
      {"1.1.3", true, "1.1.3"}, {"v2.0.0", true, "2.0.0"}, {"1.2.3-rc.1+b5", true, "1.2.3-rc.1+b5"},
      {"1.1", false, ""},       {"1.1.3.0", false, ""},    {"01.1.3", false, ""},
      {"1.1.3-", false, ""},    {"1.1.3-01", false, ""},   {"1.x.3", false, ""},
      {"", false, ""},          {"1.1.3-a..b", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = SemVer::parse(c.text);
    ASSERT_EQ(v.has_value(), c.ok);
    if (v) {
      EXPECT_EQ(v->to_string(), c.printed);
    }
  }
}

TEST(SemVer, OrdersByPrecedence) {
  const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                             "1.0.0-rc.1",  "1.0.0",         "1.1.3",
                             "1.1.10",      "2.0.0"};
  // Each adjacent pair is compared both ways. The i + 1 bound stops at the last pair: 11 versions
  // give 10 pairs.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    SCOPED_TRACE(std::string(ascending[i]) + " < " + ascending[i + 1]);
    EXPECT_LT(*SemVer::parse(ascending[i]), *SemVer::parse(ascending[i + 1]));
    EXPECT_GT(*SemVer::parse(ascending[i + 1]), *SemVer::parse(ascending[i]));
  }
  EXPECT_EQ(*SemVer::parse("1.1.3+build.1"), *SemVer::parse("1.1.3"));
}

}  // namespace
}  // namespace quorvel::context
