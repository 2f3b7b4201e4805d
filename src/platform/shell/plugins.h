// The shell's own plugin calls as rows of the command registry: opener, shell
// open, process, updater, app, path, window queries, deep-link. Each row's key
// ("plugin:opener|open_url") is the one the permission table grants; the
// dispatcher runs a row only for a window that holds the grant. UI thread.
#pragma once

#include <vector>

#include "commands/command.h"

namespace quorvel::shell {

class QtShell;

// The rows over `shell`, which must outlive the dispatcher that runs them.
std::vector<commands::Command> shell_plugin_commands(QtShell& shell);

}  // namespace quorvel::shell
