// The desktop application's start (everything after the worker switch):
// crash reporting, the shell and its facilities, the application context, the
// event loop. Returns the process's exit code.
#pragma once

namespace quorvel::app {

int run_desktop(int argc, char** argv);

}  // namespace quorvel::app
