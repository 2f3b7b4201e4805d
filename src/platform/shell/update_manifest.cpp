/*
 * Parses the update manifest and compares versions without Qt. parse_version() splits a text into
 * three numbers and a pre-release tag, and both manifest validation and is_newer_version() depend
 * on it.
 */
#include "platform/shell/update_manifest.h"

#include <array>
#include <charconv>

namespace quorvel::shell {
namespace {

struct Version {
  std::array<unsigned long, 3> parts{};
  std::string pre;
};

// For example, "v1.2.3-beta.1+build5" loses "v", then "+build5", and gives pre "beta.1" and parts
// {1, 2, 3}.
std::optional<Version> parse_version(std::string s) {
  if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) s.erase(0, 1);
  if (auto plus = s.find('+'); plus != std::string::npos) s.resize(plus);
  Version v;
  if (auto dash = s.find('-'); dash != std::string::npos) {
    v.pre = s.substr(dash + 1);
    s.resize(dash);
  }
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = i < 2 ? s.find('.', pos) : s.size();
    // An empty part such as in "1..3" is refused.
    if (end == std::string::npos || end == pos) return std::nullopt;
    auto [ptr, ec] = std::from_chars(s.data() + pos, s.data() + end, v.parts[static_cast<std::size_t>(i)]);
    if (ec != std::errc() || ptr != s.data() + end) return std::nullopt;
    pos = end + 1;
  }
  return v;
}

// A missing member or one that is not a string gives an empty string.
std::string text_member(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string update_target() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

Result<UpdateInfo> parse_update_manifest(const Json& manifest, const std::string& target) {
  if (!manifest.is_object()) return Err(std::string("the update manifest is not a JSON object"));
  UpdateInfo info;
  info.version = text_member(manifest, "version");
  // The version is only checked here; the original text, prefix included, is kept.
  if (!parse_version(info.version)) return Err(std::string("the update manifest has no valid version"));
  info.notes = text_member(manifest, "notes");
  info.pub_date = text_member(manifest, "pub_date");
  auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object()) {
    return Err(std::string("the update manifest lists no platforms"));
  }
  auto entry = platforms->find(target);
  if (entry == platforms->end() || !entry->is_object()) {
    return Err("the update manifest has no package for " + target);
  }
  info.url = text_member(*entry, "url");
  info.signature = text_member(*entry, "signature");
  // Both are required, because fetching and verification depend on them.
  if (info.url.empty() || info.signature.empty()) {
    return Err("the update manifest's entry for " + target + " lacks its url or signature");
  }
  return info;
}

bool is_newer_version(const std::string& candidate, const std::string& current) {
  auto a = parse_version(candidate);
  auto b = parse_version(current);
  if (!a || !b) return false;
  // Arrays compare element by element, so 1.10.0 beats 1.9.9 because 10 > 9.
  if (a->parts != b->parts) return a->parts > b->parts;
  if (a->pre.empty() != b->pre.empty()) return a->pre.empty();  // a release is newer than its pre-release
  // Pre-release tags compare as plain strings: "beta" beats "alpha", and "rc.2" beats "rc.10".
  return a->pre > b->pre;
}

}  // namespace quorvel::shell
