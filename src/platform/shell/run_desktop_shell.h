// The desktop start over the Qt shell: crash reporting, the application
// context, the URL schemes, the QApplication, the shell, the application and its
// commands, then the event loop. The process ends with the loop's exit code;
// only a start-up that stops early returns (its exit code).
#pragma once

namespace quorvel::shell {

int run_desktop_with(int argc, char** argv);

}  // namespace quorvel::shell
