/*
 * Builds plugin command keys and checks permissions. A call passes only when some granted window
 * pattern matches the caller's label and the key is in the sorted key table. An opener URL passes
 * only when it matches an allow glob and no deny glob.
 */
#include "context/permissions.h"

#include <algorithm>

namespace quorvel::context {

std::string plugin_command_key(std::string_view plugin, std::string_view command) {
  std::string key = "plugin:";
  key.append(plugin);
  key += '|';
  key.append(command);
  return key;
}

bool PermissionTable::contains(std::string_view key) const {
  // Binary search depends on the constructor's precondition that the keys are sorted and distinct.
  return std::binary_search(keys_.begin(), keys_.end(), key);
}

Status<ContextError> PermissionTable::check(std::string_view key, std::string_view window_label) const {
  // The granted windows are label patterns ("main"; "*" would stand for any run).
  const bool window_granted = std::any_of(windows_.begin(), windows_.end(), [&](const std::string& pattern) {
    return glob_matches(pattern, window_label);
  });
  if (window_granted && contains(key)) return {};
  return Err(ContextError::not_allowed(std::string(key)));
}

bool glob_matches(std::string_view pattern, std::string_view text) {
  // Iterative matching with one backtrack point per star: linear space, no recursion.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  // Only the latest star is retried. For "a*c" on "abbc", each mismatch on 'b' moves resume
  // forward one until 'c' lines up; trailing stars are skipped after the text ends.
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

Status<ContextError> OpenerScope::check_url(std::string_view url) const {
  auto any = [&](const std::vector<std::string>& patterns) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& g) { return glob_matches(g, url); });
  };
  // An empty allow list refuses every URL, and a deny match overrides any allow match.
  if (any(allow) && !any(deny)) return {};
  return Err(ContextError::url_not_allowed(std::string(url)));
}

}  // namespace quorvel::context
