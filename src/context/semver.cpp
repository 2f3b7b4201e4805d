/*
 * Parses, prints and orders semantic versions. parse cuts off build metadata and then the
 * pre-release part, validates their dot-separated identifiers, and reads exactly three numeric
 * parts. The helpers split on a separator and check digits and identifiers. The ordering ignores
 * build metadata.
 */
#include "context/semver.h"

#include <cctype>
#include <vector>

namespace quorvel::context {
namespace {

bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::optional<std::uint64_t> number(std::string_view s) {
  // Leading zeros ("01") and more than 19 digits are refused. Nineteen nines still fit in 64 bits,
  // so the loop below cannot overflow.
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0') || s.size() > 19) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) v = v * 10 + static_cast<std::uint64_t>(c - '0');
  return v;
}

// Always yields at least one piece and keeps empty ones: "" gives {""} and "1..2" gives
// {"1","","2"}, which callers then reject.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) return out;
    start = p + 1;
  }
}

bool valid_identifiers(std::string_view s, bool numeric_rule) {
  for (std::string_view id : split(s, '.')) {
    if (id.empty()) return false;
    for (char c : id)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
    // Only the pre-release rule forbids numeric identifiers with leading zeros ("rc.01"); build
    // metadata allows them.
    if (numeric_rule && is_digits(id) && id.size() > 1 && id[0] == '0') return false;
  }
  return true;
}

}  // namespace

std::optional<SemVer> SemVer::parse(std::string_view text) {
  if (!text.empty() && text[0] == 'v') text.remove_prefix(1);
  SemVer v;
  // The first '+' starts the build metadata, and the first '-' before it starts the pre-release.
  // So "2.0.0-rc.1+abc" gives build "abc", pre "rc.1" and core "2.0.0", while "1.0.0-a-b" keeps
  // pre "a-b".
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    v.build = std::string(text.substr(plus + 1));
    if (!valid_identifiers(v.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(text.substr(dash + 1));
    if (!valid_identifiers(v.pre, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  const auto parts = split(text, '.');
  if (parts.size() != 3) return std::nullopt;
  const auto a = number(parts[0]), b = number(parts[1]), c = number(parts[2]);
  if (!a || !b || !c) return std::nullopt;
  v.major = *a;
  v.minor = *b;
  v.patch = *c;
  return v;
}

std::string SemVer::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

std::strong_ordering SemVer::operator<=>(const SemVer& o) const {
  if (auto c = major <=> o.major; c != 0) return c;
  if (auto c = minor <=> o.minor; c != 0) return c;
  if (auto c = patch <=> o.patch; c != 0) return c;
  // When either side lacks a pre-release, a release (true) ranks above a pre-release (false), and
  // two releases compare equal.
  if (pre.empty() || o.pre.empty()) return pre.empty() <=> o.pre.empty();
  const auto a = split(pre, '.'), b = split(o.pre, '.');
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool na = is_digits(a[i]), nb = is_digits(b[i]);
    if (na && nb) {
      // After parse, numeric identifiers carry no leading zeros, so the longer one is greater and
      // equal lengths compare digit by digit.
      if (a[i].size() != b[i].size()) return a[i].size() <=> b[i].size();
      if (auto c = a[i].compare(b[i]) <=> 0; c != 0) return c;
    } else if (na != nb) {
      return na ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = a[i].compare(b[i]) <=> 0; c != 0) {
      return c;
    }
  }
  // When all shared identifiers are equal, the longer list wins: "alpha" < "alpha.1".
  return a.size() <=> b.size();
}

}  // namespace quorvel::context
