// What the core needs of the desktop shell (windows, events, channels, menus,
// tray, opener, process control). The Qt WebEngine layer under
// src/platform/shell implements it; tests use FakeShell (tests/support).
//
// Every method may be called from any thread unless it says otherwise; the Qt
// layer marshals onto the UI thread itself. Failures come back as text and the
// callers decide whether they matter (most handlers ignore them).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace quorvel {

// One native window, looked up by its label ("main", "oauth").
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  virtual Status<> show() = 0;
  virtual Status<> hide() = 0;
  virtual Status<> unminimize() = 0;
  virtual Status<> set_focus() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_fullscreen() = 0;
  virtual Status<> set_fullscreen(bool fullscreen) = 0;
  // Closes the window; the close goes through the window-event handler like a
  // user's close (so the recording veto applies) unless `force` is set.
  virtual Status<> close() = 0;
};

// A per-call progress channel that the page created (the "onProgress" argument).
// Each send delivers one message, in order; it fails once the page has gone.
class ChannelSender {
 public:
  virtual ~ChannelSender() = default;
  virtual Status<> send(const Json& message) = 0;
};

// Application menu and tray, handed to the shell as data by setup.
struct MenuItem {
  enum class Kind { Custom, Separator, CloseWindow, Undo, Redo, Cut, Copy, Paste, SelectAll };
  Kind kind = Kind::Custom;
  std::string id;           // Custom items only: reported to the menu handler
  std::string label;        // Custom items only; predefined items use the shell's label
  std::string accelerator;  // "CmdOrCtrl+N", "F11", or empty
};
struct Submenu {
  std::string title;
  std::vector<MenuItem> items;
};
struct MenuSpec {
  std::vector<Submenu> submenus;
};
struct TraySpec {
  std::string tooltip;
  std::vector<MenuItem> items;  // Custom and Separator only
};

class Shell {
 public:
  virtual ~Shell() = default;

  // The window with this label, or null when it does not exist.
  virtual std::shared_ptr<Window> window(std::string_view label) = 0;

  // Sends an app-wide event to the main window's page (events never go to
  // other windows). Fails when the payload cannot be delivered.
  virtual Status<> emit(std::string_view event, const Json& payload) = 0;

  // UI-thread only, during setup.
  virtual Status<> set_app_menu(const MenuSpec& menu) = 0;
  // Fails with a reason when no tray host is available.
  virtual Status<> set_tray(const TraySpec& tray) = 0;
  virtual Status<> register_deep_link_schemes(const std::vector<std::string>& schemes) = 0;

  // Opens a URL with the system's default handler (argument list, no shell).
  virtual Status<> open_url(const std::string& url) = 0;
  // Shows a file (or folder) in the system's file manager.
  virtual Status<> reveal_path(const std::filesystem::path& path) = 0;

  // The per-application data folder, or none when it cannot be resolved.
  virtual std::optional<std::filesystem::path> app_data_dir() = 0;

  // Ends the event loop; the process then exits with `code`.
  virtual void exit(int code) = 0;
  virtual void restart() = 0;

  // The sign-in window ("oauth"); see the shell layer for its rules.
  virtual Status<> open_auth_window(const std::string& url) = 0;
  virtual void close_auth_window() = 0;
};

}  // namespace quorvel
