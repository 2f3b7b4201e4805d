// SHELL_OPEN_PATTERN as the shell's open operation applies it, and the
// matcher behind it.
#include "context/shell_open.h"

#include <gtest/gtest.h>

#include "context/app_context.h"

namespace quorvel::context {
namespace {

// Compiles the shipped pattern and checks it against targets. The cases show that it must match
// the whole target, that "//" must be followed by at least two word characters (a non-ASCII letter
// counts as one), that the dot in the other scheme is matched literally, and that a trailing
// newline is not accepted.
TEST(ShellOpenPattern, AdmitsOnlyTheTargetsOfThePluginSettings) {
  const auto pattern = ShellOpenPattern::compile(SHELL_OPEN_PATTERN);
  ASSERT_TRUE(pattern.ok()) << pattern.error();
  struct Case {
    const char* name;
    const char* target;
    bool allowed;
  };
  const Case cases[] = {
      {"https address", "https://example.com/a?b=c", true},
      {"http address", "http://localhost:8080/", true},
      {"mail address", "mailto:someone@example.com", true},
      {"telephone number", "tel:00441234567", true},
      {"windows microphone page", "ms-settings:privacy-microphone", true},
      {"mac microphone page", "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone",
       true},
      {"two characters after //", "https://ab", true},
      {"unicode word character",
       "https://\xc3\xbc"
       "ber.example",
       true},
      {"one character after //", "https://a", false},
      {"nothing after //", "https://", false},
      {"no word character after //", "https:///etc/passwd", false},
      {"mail with one word character", "mailto:a", false},
      {"telephone starting with +", "tel:+441234", false},
      {"file target", "file:///etc/passwd", false},
      {"script target", "javascript:alert(1)", false},
      {"other settings page", "ms-settings:privacy-webcam", false},
      {"microphone page with a suffix", "ms-settings:privacy-microphone2", false},
      {"microphone page with a prefix", "xms-settings:privacy-microphone", false},
      {"mac page with any character for the dot",
       "x-applexsystempreferences:com.apple.preference.security?Privacy_Microphone", false},
      {"upper-case scheme", "HTTPS://example.com", false},
      {"leading blank", " https://example.com", false},
      {"scheme inside the target", "xhttps://example.com", false},
      {"newline after the address", "https://ab\nrm -rf", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pattern->matches(c.target), c.allowed) << c.target;
  }
}

TEST(ShellOpenPattern, ContextUsesThePatternOfItsSettings) {
  const AssetRecord none{};
  // A context built from no assets carries the shipped pattern text and applies it through
  // shell_open_allowed.
  const AppContext ctx = build_app_context(none);
  EXPECT_EQ(ctx.plugins.shell_open.source(), SHELL_OPEN_PATTERN);
  EXPECT_TRUE(ctx.shell_open_allowed("https://example.com"));
  EXPECT_FALSE(ctx.shell_open_allowed("https://a"));
}

TEST(ShellOpenPattern, LongTargetsMatchWithoutExhaustingTheStack) {
  const auto pattern = ShellOpenPattern::compile(SHELL_OPEN_PATTERN);
  ASSERT_TRUE(pattern.ok());
  // 4 << 20 is 4194304, so the target is about 4 MiB. Matching must finish on it, and the same
  // target with a newline appended must still be refused.
  const std::string long_url = "https://example.com/" + std::string(4 << 20, 'a');
  EXPECT_TRUE(pattern->matches(long_url));
  EXPECT_FALSE(pattern->matches(long_url + "\n"));
}

// An unanchored pattern may match anywhere in the text, as "abc" does inside "xxabcxx". The cases
// also cover a lazy "+?" that must still reach "$", an empty alternative, negated classes, and the
// \w, \d, \s and \D classes.
TEST(ShellOpenPattern, GeneralSyntax) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"abc", "xxabcxx", true},     {"^abc$", "xabc", false},
      {"a|b", "b", true},           {"^(?:ab)+$", "ababab", true},
      {"^(?:ab)+$", "aba", false},  {"^a*$", "", true},
      {"^colou?r$", "color", true}, {"^[a-c]+$", "abcab", true},
      {"^[^/]+$", "a/b", false},    {"^[\\w.-]+$", "a.b-c_d", true},
      {"^\\d\\s\\D$", "1 x", true}, {"^a+?$", "aaa", true},
      {"^\\.$", "x", false},        {"^$", "", true},
      {"^(a|)b$", "b", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    const auto p = ShellOpenPattern::compile(c.pattern);
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_EQ(p->matches(c.text), c.match);
  }
}

TEST(ShellOpenPattern, UnreadablePatternsAreRefused) {
  // Refused: unbalanced parentheses, a quantifier with nothing before it, counted repetition, an
  // unclosed class, a lone backslash, lookahead, an unknown escape and a reversed range. Every
  // error message starts with "invalid pattern: ".
  for (const char* bad : {"(abc", "abc)", "*a", "a{2}", "[abc", "\\", "(?=a)", "\\q", "[z-a]"}) {
    SCOPED_TRACE(bad);
    const auto p = ShellOpenPattern::compile(bad);
    ASSERT_FALSE(p.ok());
    EXPECT_TRUE(p.error().starts_with("invalid pattern: ")) << p.error();
  }
  EXPECT_FALSE(ShellOpenPattern().matches(""));  // the empty default admits nothing
}

}  // namespace
}  // namespace quorvel::context
