/*
 * Holds the Qt-free string rules of the shell. The scheme names live in one process-wide static,
 * which start-up replaces once. The other functions need no shared state: policy meta injection,
 * choosing a content type from the extension, the opener and shell-open target checks, accelerator
 * normalisation and the deep-link lookup in argv. Case folding is done byte by byte in ASCII
 * through lower().
 */
#include "platform/shell/shell_rules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <regex>

namespace quorvel::shell {
namespace {

// Casting each byte to unsigned char keeps bytes above 127 from reaching std::tolower as negative
// values.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Only the slice of s is lowered, so prefix must already be lower case. For example, "MAILTO:x"
// matches "mailto:".
bool starts_with_ci(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && lower(s.substr(0, prefix.size())) == prefix;
}

// Escapes the characters that could end or break the double-quoted content attribute. Single
// quotes pass through because the attribute uses double quotes.
std::string escape_attribute(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

namespace {
// A function-local static holds the SchemeNames defaults until set_scheme_names assigns over it.
// Nothing synchronises it, so it depends on the rule that it is set once at start-up.
SchemeNames& names_storage() {
  static SchemeNames names;
  return names;
}
}  // namespace

// An exact, case-sensitive comparison against each configured scheme.
bool SchemeNames::is_deep_link_scheme(std::string_view scheme) const {
  for (const auto& s : deep_link_schemes) {
    if (s == scheme) return true;
  }
  return false;
}

const SchemeNames& scheme_names() { return names_storage(); }
void set_scheme_names(SchemeNames names) { names_storage() = std::move(names); }

std::optional<SchemeNames> scheme_names_from(std::string_view app_scheme, std::string_view app_origin,
                                             std::vector<std::string> deep_link_schemes) {
  const std::string prefix = std::string(app_scheme) + "://";
  if (app_scheme.empty() || !app_origin.starts_with(prefix)) return std::nullopt;
  const std::string_view host = app_origin.substr(prefix.size());
  if (host.empty() || host.find_first_of("/:?#@") != std::string_view::npos) return std::nullopt;
  SchemeNames names;
  names.app_scheme = std::string(app_scheme);
  names.app_host = std::string(host);
  names.deep_link_schemes = std::move(deep_link_schemes);
  return names;
}

// A plain string comparison, so the caller must pass the origin in lower case, with the port only
// when the stored origin has one.
bool is_app_origin(std::string_view origin) { return origin == scheme_names().app_origin(); }

std::string inject_policy_meta(std::string_view html, std::string_view policy) {
  const std::string meta =
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" + escape_attribute(policy) + "\">";
  // The lowered copy has the same length as html, so an index found in it is also valid in the
  // original.
  const std::string low = lower(html);
  // "<head>" or "<head ...>", but not "<header".
  std::size_t at = 0;
  while ((at = low.find("<head", at)) != std::string::npos) {
    const std::size_t next = at + 5;
    // Only "<head>" or "<head" followed by whitespace counts. In "<header><head lang=x>", the
    // match at 0 is skipped (next is 'e'), the one at 8 is taken, and meta goes after its '>'.
    if (next < low.size() && (low[next] == '>' || std::isspace(static_cast<unsigned char>(low[next])))) {
      const std::size_t close = low.find('>', next);
      // A "<head" with no closing '>' ends the search, and the meta is put in front.
      if (close == std::string::npos) break;
      std::string out(html.substr(0, close + 1));
      out += meta;
      out += html.substr(close + 1);
      return out;
    }
    at = next;
  }
  return meta + std::string(html);
}

std::string content_type_for_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The extension comes after the last dot of the last segment. "a.b/c" has none and gets
  // octet-stream; "x.min.JS" gives "js", which gives text/javascript.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const std::string ext = lower(name.substr(dot + 1));
  struct Entry {
    const char* ext;
    const char* type;
  };
  static constexpr std::array<Entry, 21> kTypes{{
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},
      {"map", "application/json"},
  }};
  // A linear, exact lookup of the lowered extension.
  for (const auto& e : kTypes) {
    if (ext == e.ext) return e.type;
  }
  return "application/octet-stream";  // only .html files are documents
}

bool opener_allows(std::string_view url) {
  return starts_with_ci(url, "mailto:") || starts_with_ci(url, "tel:") || starts_with_ci(url, "http://") ||
         starts_with_ci(url, "https://");
}

bool shell_open_allows(std::string_view pattern, std::string_view target) {
  try {
    // The pattern is compiled on every call, and regex_match requires it to match the whole
    // target.
    const std::regex re{std::string(pattern), std::regex::ECMAScript};
    return std::regex_match(target.begin(), target.end(), re);
  } catch (const std::regex_error&) {
    return false;  // an unusable pattern admits nothing
  }
}

// Splits on '+' and maps the modifier aliases, then joins the parts with '+'. "cmd+Shift+n" gives
// "Meta+Shift+n", and any other key text is kept as written.
std::string portable_accelerator(std::string_view accelerator) {
  std::string out;
  std::size_t start = 0;
  // The <= lets start reach the end, so a trailing '+', as in "Ctrl+", yields an empty part and
  // the result is empty.
  while (start <= accelerator.size()) {
    std::size_t plus = accelerator.find('+', start);
    // For "Ctrl++", the second pass starts at 5 and finds '+' at 5 as the last character. It
    // becomes the key "+", giving "Ctrl++".
    if (plus == start && plus + 1 == accelerator.size()) plus = std::string_view::npos;  // "Ctrl++"
    std::string_view part =
        accelerator.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    if (part.empty()) return {};
    const std::string low = lower(part);
    std::string mapped;
    if (low == "cmdorctrl" || low == "commandorcontrol" || low == "ctrl" || low == "control")
      mapped = "Ctrl";
    else if (low == "shift")
      mapped = "Shift";
    else if (low == "alt" || low == "option")
      mapped = "Alt";
    else if (low == "super" || low == "meta" || low == "cmd" || low == "command")
      mapped = "Meta";
    else if (low == "plus")
      mapped = "+";
    else
      mapped = std::string(part);
    if (!out.empty()) out += '+';
    out += mapped;
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  return out;
}

std::optional<std::string> first_deep_link(const std::vector<std::string>& argv) {
  for (const auto& arg : argv) {
    if (arg.rfind("quorvel://", 0) == 0) return arg;
  }
  return std::nullopt;
}

}  // namespace quorvel::shell
