// The desktop shell as the start-up code drives it: a Shell that also owns the
// event loop. The Qt layer implements it (src/platform/shell); the core hands
// it the handlers and the command dispatcher, and it calls them on the UI
// thread as the user acts.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/shell.h"

namespace quorvel {
namespace commands {
class Dispatcher;
}

// A click on the tray icon itself.
struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  enum class Button { Left, Right, Middle, None };
  Kind kind = Kind::Click;
  Button button = Button::None;
  bool button_up = false;  // Click: the button was released
};

struct ShellHooks {
  // Once, on the UI thread, after the windows of the configuration exist and
  // before any command is answered. An error stops start-up.
  std::function<Status<>()> setup;
  // Application-menu item chosen (the item id).
  std::function<void(std::string_view item_id)> on_menu_event;
  // A close request of a window; return false to veto it (the window stays).
  std::function<bool(std::string_view window_label)> on_close_requested;
  std::function<void(std::string_view item_id)> on_tray_menu_event;
  std::function<void(const TrayIconEvent& event)> on_tray_icon_event;
  // A second launch forwarded its arguments (program path first).
  std::function<void(const std::vector<std::string>& argv, const std::string& cwd)> on_second_instance;
  // The event loop is ending (last window closed or exit requested).
  std::function<void()> on_exit;
  // The command hook: calls from the main window's own documents.
  commands::Dispatcher* dispatcher = nullptr;
};

class ShellHost : public Shell {
 public:
  // Runs the event loop with these hooks until the application exits; returns
  // the process's exit code.
  virtual int run(ShellHooks& hooks) = 0;
};

}  // namespace quorvel
