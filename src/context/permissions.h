// The plugin commands that a window may call, and the opener's URL scope.
// Both are fixed tables of the application context (compiled from
// config/security.json); the shell checks every plugin call of the page
// against them before the plugin sees it. The application's own commands are
// not in the table and are not checked here. Read-only; any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "context/context_error.h"

namespace quorvel::context {

// "plugin:" + plugin + "|" + command, the key of a plugin command.
std::string plugin_command_key(std::string_view plugin, std::string_view command);

class PermissionTable {
 public:
  PermissionTable() = default;
  // `keys` sorted and distinct; `windows` the window-label patterns (globs,
  // see glob_matches) granted them.
  PermissionTable(std::span<const std::string_view> keys, std::vector<std::string> windows)
      : keys_(keys), windows_(std::move(windows)) {}

  // Succeeds when `window_label` may call the command `key`
  // ("plugin:window|title"); otherwise the ACL refusal
  // ("Command plugin:window|close not allowed by ACL"). The shell checks this
  // first; a granted key that its plugin does not implement is refused with
  // ContextError::not_found(key).
  Status<ContextError> check(std::string_view key, std::string_view window_label = "main") const;
  bool contains(std::string_view key) const;

  std::span<const std::string_view> keys() const { return keys_; }
  std::size_t size() const { return keys_.size(); }
  // The window-label patterns the table grants to; every other window is
  // granted nothing.
  const std::vector<std::string>& windows() const { return windows_; }

 private:
  std::span<const std::string_view> keys_;
  std::vector<std::string> windows_;
};

// A glob over URLs: "*" stands for any run of characters (also none).
bool glob_matches(std::string_view pattern, std::string_view text);

// The opener plugin's scope: a URL is allowed when it matches an allow
// pattern and no deny pattern.
struct OpenerScope {
  std::vector<std::string> allow;
  std::vector<std::string> deny;

  // Refused: "Not allowed to open url " followed by the URL.
  Status<ContextError> check_url(std::string_view url) const;
};

}  // namespace quorvel::context
