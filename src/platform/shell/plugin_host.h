// The shell's own plugin commands as the bridge reaches them ("plugin:opener|open_url",
// "plugin:updater|check", ...), after the permission table has granted the key to
// the calling window. Implemented by the Qt shell (plugins.cpp). UI thread.
#pragma once

#include <functional>
#include <string>

#include "commands/command.h"
#include "base/json.h"

namespace quorvel::shell {

class PluginHost {
 public:
  virtual ~PluginHost() = default;
  // Runs `key` with the page's argument object; `reply` is called exactly once,
  // now or later, from any thread. False when the shell has no such command
  // (`reply` is then never called).
  virtual bool call(const std::string& key, const Json& args, std::function<void(commands::Outcome)> reply) = 0;
};

}  // namespace quorvel::shell
