// The shell's own plugin commands that the page may call once the permission
// table grants them: opener, shell open, process, updater, app, path, window
// queries, deep-link. Unknown keys are left to the bridge ("not found"). UI thread.
#pragma once

#include "platform/shell/plugin_host.h"

namespace quorvel::shell {

class QtShell;

class ShellPlugins final : public PluginHost {
 public:
  explicit ShellPlugins(QtShell& shell) : shell_(shell) {}
  bool call(const std::string& key, const Json& args, std::function<void(commands::Outcome)> reply) override;

 private:
  QtShell& shell_;
};

}  // namespace quorvel::shell
