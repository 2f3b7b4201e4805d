/*
 * Parses a crash-report DSN into its parts and builds CrashSettings from environment lookups.
 * parse_dsn returns none for any text that does not match the shape described with CrashDsn.
 * crash_settings_from_env chooses which DSN text to use and passes it through parse_dsn.
 */
#include "platform/crash_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/utf8.h"

namespace quorvel {
namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool plain_text(std::string_view s) {
  // Spaces, control bytes and DEL are refused; bytes above 0x7f pass.
  return std::none_of(s.begin(), s.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

}  // namespace

std::string CrashDsn::envelope_url() const {
  return scheme + "://" + host + path + "/api/" + project_id + "/envelope/";
}

std::optional<CrashDsn> parse_dsn(std::string_view text) {
  CrashDsn dsn;
  auto sep = text.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  dsn.scheme = std::string(text.substr(0, sep));
  if (dsn.scheme != "https" && dsn.scheme != "http") return std::nullopt;
  std::string_view rest = text.substr(sep + 3);
  if (!plain_text(rest) || rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;

  auto at = rest.find('@');
  auto first_slash = rest.find('/');
  // The '@' must come before any '/', so a DSN without '@', or with a '/' in the key or secret, is
  // refused.
  if (at == std::string_view::npos || (first_slash != std::string_view::npos && first_slash < at))
    return std::nullopt;
  std::string_view userinfo = rest.substr(0, at);
  // Only the part of userinfo before its first ':' is kept; any secret is dropped.
  dsn.public_key = std::string(userinfo.substr(0, userinfo.find(':')));
  if (dsn.public_key.empty()) return std::nullopt;

  rest = rest.substr(at + 1);
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;  // no project id
  std::string_view host = rest.substr(0, slash);
  // Example: rest "h:9000/a/b/42" gives host "h:9000" with its port digits checked, path "/a/b"
  // and project id "42".
  auto colon = host.rfind(':');
  std::string_view host_name = colon == std::string_view::npos ? host : host.substr(0, colon);
  if (host_name.empty() || host_name.find('@') != std::string_view::npos) return std::nullopt;
  if (colon != std::string_view::npos && !all_digits(host.substr(colon + 1))) return std::nullopt;
  dsn.host = std::string(host);

  std::string_view path = rest.substr(slash);  // begins with '/'
  auto last = path.rfind('/');
  dsn.project_id = std::string(path.substr(last + 1));
  // A trailing slash leaves an empty project id, which is refused.
  if (dsn.project_id.empty()) return std::nullopt;
  dsn.path = std::string(path.substr(0, last));
  if (dsn.path.find("//") != std::string::npos) return std::nullopt;
  return dsn;
}

EnvLookup process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    // The variable is read at each call, not cached.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

CrashSettings crash_settings_from_env(const EnvLookup& env, std::string_view built_in_dsn) {
  CrashSettings settings;
  auto dsn = env("SENTRY_DSN");
  if (!dsn || !is_valid_utf8(*dsn)) {
    // If the built-in text does not parse, dsn stays unset and reporting is off.
    settings.dsn = parse_dsn(built_in_dsn);
  } else if (!dsn->empty()) {
    settings.dsn = parse_dsn(*dsn);
  }
  auto environment = env("SENTRY_ENVIRONMENT");
  if (environment && !environment->empty() && is_valid_utf8(*environment))
    settings.environment = *environment;
  return settings;
}

}  // namespace quorvel
