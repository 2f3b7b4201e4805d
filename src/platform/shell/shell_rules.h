// Rules of the desktop shell that need no Qt: the application scheme and its
// origin, the policy element written into served documents, the opener's and
// shell open's target checks, accelerator texts. Pure functions, any thread;
// the Qt layer calls them and tests/shell checks them headless.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::shell {

// The page's own scheme, host and origin (a secure, standard scheme so module
// scripts, IndexedDB and Web Crypto work there) and the deep-link schemes,
// registered so that a navigation to them reaches the navigation veto instead
// of being dropped. The application context names them; start-up sets them
// once, before the QApplication exists, and they are read-only afterwards.
// Until then they are the configuration's usual names.
struct SchemeNames {
  std::string app_scheme = "quorvel-app";
  std::string app_host = "localhost";
  std::vector<std::string> deep_link_schemes{"quorvel"};
  // "quorvel-app://localhost"
  std::string app_origin() const { return app_scheme + "://" + app_host; }
  bool is_deep_link_scheme(std::string_view scheme) const;
};
const SchemeNames& scheme_names();
void set_scheme_names(SchemeNames names);

// The names of an application origin "scheme://host" (no port, no path) with
// the deep-link schemes; none when `app_origin` is not of that form or its
// scheme is not `app_scheme`.
std::optional<SchemeNames> scheme_names_from(std::string_view app_scheme, std::string_view app_origin,
                                             std::vector<std::string> deep_link_schemes);

// Raw-byte replies are fetched from the app scheme under this path.
inline constexpr std::string_view kRawReplyPrefix = "/.shell-raw/";

// True when `origin` (scheme://host[:port], lower case) is the page's origin.
bool is_app_origin(std::string_view origin);

// Returns `html` with a <meta http-equiv="Content-Security-Policy"> element
// carrying `policy` as the first child of <head> (or at the very start when
// the document has no head element). The attribute value is escaped.
std::string inject_policy_meta(std::string_view html, std::string_view policy);

// The content type that a bundle file is served with, from its extension.
std::string content_type_for_path(std::string_view path);

// The opener's scope: mailto:, tel:, http:// and https:// targets only.
bool opener_allows(std::string_view url);

// The shell's open operation: `pattern` (an ECMAScript regular expression,
// the configuration's shell-open pattern) must match the whole target.
bool shell_open_allows(std::string_view pattern, std::string_view target);

// "CmdOrCtrl+Shift+N" -> "Ctrl+Shift+N"; empty when the text has no usable key.
std::string portable_accelerator(std::string_view accelerator);

// The first argument that begins with "quorvel://" (exactly), if any.
std::optional<std::string> first_deep_link(const std::vector<std::string>& argv);

}  // namespace quorvel::shell
