// Crash-report settings as start-up builds them from the environment, before
// anything else of the application runs (nothing is logged: the logger starts
// later). SENTRY_DSN unset or not valid UTF-8: the built-in DSN (a build
// setting); set but empty: reporting off; any other text: that text parsed as
// a DSN, reporting off when it does not parse (the value is not trimmed).
// SENTRY_ENVIRONMENT unset, not valid UTF-8 or empty: "production".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// A crash-report DSN: {scheme}://{public_key}[:{secret}]@{host}[:{port}]{path}/{project_id}.
struct CrashDsn {
  std::string scheme;      // "https" or "http"
  std::string public_key;  // the user name
  std::string host;        // host, with ":port" when the DSN names one
  std::string path;        // "" or the prefix before the project id, e.g. "/sentry"
  std::string project_id;

  // Where envelopes go: {scheme}://{host}{path}/api/{project_id}/envelope/
  std::string envelope_url() const;
};

// None when the text is not a DSN of the form above.
std::optional<CrashDsn> parse_dsn(std::string_view text);

inline constexpr const char* kCrashRelease = "1.1.3";

struct CrashSettings {
  std::optional<CrashDsn> dsn;  // none: reporting is off
  std::string environment = "production";
  std::string release = kCrashRelease;
  double sample_rate = 1.0;         // error and message events: every one is sent
  double traces_sample_rate = 0.2;  // performance traces
};

// Reads one environment variable; none when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
EnvLookup process_environment();

CrashSettings crash_settings_from_env(const EnvLookup& env, std::string_view built_in_dsn);

}  // namespace quorvel
