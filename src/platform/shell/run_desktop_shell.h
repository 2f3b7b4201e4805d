// The desktop start over the Qt shell: crash reporting, the URL schemes, the
// QApplication, the application context, the shell, the application and its
// commands, then the event loop. Returns the process's exit code.
#pragma once

namespace quorvel::shell {

int run_desktop_with(int argc, char** argv);

}  // namespace quorvel::shell
