// The desktop start over the Qt shell with an explicit shell configuration
// (run_desktop() passes local_shell_config(); the development executable may
// adjust it for tests). Creates the QApplication; returns the exit code.
#pragma once

#include "platform/shell/shell_config.h"

namespace quorvel::shell {

int run_desktop_with(int argc, char** argv, ShellConfig config);

}  // namespace quorvel::shell
