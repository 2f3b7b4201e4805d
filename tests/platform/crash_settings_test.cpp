#include "platform/crash_settings.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvel {
namespace {

constexpr const char* kBuiltIn =
    "https://0123456789abcdef0123456789abcdef@o1.ingest.example.io/4500000000000001";

EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(CrashSettings, DsnAndEnvironmentFromTheEnvironment) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* built_in;
    const char* expected_url;  // null: reporting off
    const char* expected_environment;
  };
  const Case cases[] = {
      {"unset: the built-in DSN",
       {},
       kBuiltIn,
       "https://o1.ingest.example.io/api/4500000000000001/envelope/",
       "production"},
      {"not valid UTF-8: the built-in DSN",
       {{"SENTRY_DSN", "https://k@h\xff/1"}},
       kBuiltIn,
       "https://o1.ingest.example.io/api/4500000000000001/envelope/",
       "production"},
      {"empty: off", {{"SENTRY_DSN", ""}}, kBuiltIn, nullptr, "production"},
      {"not a DSN: off", {{"SENTRY_DSN", "not a dsn"}}, kBuiltIn, nullptr, "production"},
      {"not trimmed: off", {{"SENTRY_DSN", " https://k@h.example/1"}}, kBuiltIn, nullptr, "production"},
      {"own DSN",
       {{"SENTRY_DSN", "http://pub@127.0.0.1:9000/7"}},
       kBuiltIn,
       "http://127.0.0.1:9000/api/7/envelope/",
       "production"},
      {"built-in empty and unset: off", {}, "", nullptr, "production"},
      {"environment set",
       {{"SENTRY_ENVIRONMENT", "staging"}},
       kBuiltIn,
       "https://o1.ingest.example.io/api/4500000000000001/envelope/",
       "staging"},
      {"environment empty",
       {{"SENTRY_ENVIRONMENT", ""}},
       kBuiltIn,
       "https://o1.ingest.example.io/api/4500000000000001/envelope/",
       "production"},
      {"environment not UTF-8",
       {{"SENTRY_ENVIRONMENT", "\xc3("}},
       kBuiltIn,
       "https://o1.ingest.example.io/api/4500000000000001/envelope/",
       "production"},
      {"environment kept unchanged",
       {{"SENTRY_ENVIRONMENT", " dev "}},
       kBuiltIn,
       "https://o1.ingest.example.io/api/4500000000000001/envelope/",
       " dev "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = crash_settings_from_env(env_of(c.env), c.built_in);
    if (c.expected_url) {
      ASSERT_TRUE(s.dsn.has_value());
      EXPECT_EQ(s.dsn->envelope_url(), c.expected_url);
    } else {
      EXPECT_FALSE(s.dsn.has_value());
    }
    EXPECT_EQ(s.environment, c.expected_environment);
    EXPECT_EQ(s.release, "1.1.3");
    EXPECT_EQ(s.sample_rate, 1.0);
    EXPECT_EQ(s.traces_sample_rate, 0.2);
  }
}

TEST(CrashSettings, DsnParsing) {
  struct Case {
    const char* text;
    const char* key;  // null: does not parse
    const char* url;
  };
  const Case cases[] = {
      {kBuiltIn, "0123456789abcdef0123456789abcdef",
       "https://o1.ingest.example.io/api/4500000000000001/envelope/"},
      {"https://pub:secret@host.example:8443/prefix/42", "pub",
       "https://host.example:8443/prefix/api/42/envelope/"},
      {"http://pub@127.0.0.1/1", "pub", "http://127.0.0.1/api/1/envelope/"},
      {"ftp://pub@host/1", nullptr, nullptr},
      {"https://host/1", nullptr, nullptr},     // no public key
      {"https://@host/1", nullptr, nullptr},    // empty public key
      {"https://pub@host", nullptr, nullptr},   // no project
      {"https://pub@host/", nullptr, nullptr},  // empty project
      {"https://pub@/1", nullptr, nullptr},     // no host
      {"https://pub@host:port/1", nullptr, nullptr},
      {"https://pub@host/1?x=y", nullptr, nullptr},
      {"https://pub@ho st/1", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto dsn = parse_dsn(c.text);
    if (!c.key) {
      EXPECT_FALSE(dsn.has_value());
      continue;
    }
    ASSERT_TRUE(dsn.has_value());
    EXPECT_EQ(dsn->public_key, c.key);
    EXPECT_EQ(dsn->envelope_url(), c.url);
  }
}

}  // namespace
}  // namespace quorvel
