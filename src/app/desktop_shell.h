// The desktop shell as the desktop start opens it: the window system's side
// of start-up. The Qt layer implements it (src/platform/shell); the start in
// run_desktop.cpp builds everything else around it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/product_wiring.h"
#include "commands/command.h"
#include "platform/shell_host.h"

namespace quorvel::context {
struct AppContext;
}

namespace quorvel::app {

class DesktopShell {
 public:
  virtual ~DesktopShell() = default;
  virtual ShellHost& host() = 0;
  // What only the shell can build: the credential store entry of the vault key.
  virtual ShellServices services() = 0;
  // The shell's own plugin calls as rows; the shell outlives their dispatcher.
  virtual std::vector<commands::Command> plugin_commands() = 0;
  // The URL schemes setup registers as deep links.
  virtual std::vector<std::string> deep_link_schemes() const = 0;
};

// Registers the URL schemes `context` names, then makes the window system's
// application over `argc` and `argv` (both outlive it) and the shell over the
// context's values; `context` outlives the shell. Null when it cannot, after
// writing why to standard error (start-up then ends with 1).
std::unique_ptr<DesktopShell> open_desktop_shell(const context::AppContext& context, int& argc, char** argv);

}  // namespace quorvel::app
