// What the user does outside the page: the application menu, the tray icon and
// its menu, the main window's close button, a second launch (e.g. by a
// "quorvel://" link) and the application's exit. Each handler acts on the main
// window ("main", looked up each time; nothing happens when it is missing) or
// passes a short word to the page as an event. All run on the UI thread.
// Failures of an emit, a window change or opening a page are ignored.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/build_config.h"
#include "platform/shell_host.h"

namespace quorvel {
class App;

struct HandlerDeps {
  // True while a recording is live (recording or paused) or the engine is busy.
  std::function<bool()> is_recording_active;
  // Keeps a live recording on disk as recovery data.
  std::function<void(std::string_view reason)> preserve_live_recording;
  // The maker's web site; its "/help" and "/contact" pages back two menu items.
  std::string site_url = build::kSiteUrl;
};

// The individual handlers (exposed for tests; install_handlers wires them).
void on_menu_event(App& app, const HandlerDeps& deps, std::string_view item_id);
// False vetoes the close; "main" only, while a recording is live.
bool on_close_requested(App& app, const HandlerDeps& deps, std::string_view window_label);
void on_tray_menu_event(App& app, std::string_view item_id);
void on_tray_icon_event(App& app, const TrayIconEvent& event);
void on_second_instance(App& app, const std::vector<std::string>& argv);
void on_exit(const HandlerDeps& deps);
void show_main_window(App& app);

// Fills every handler of `hooks` except setup and the dispatcher. `app` must
// outlive the hooks.
void install_handlers(ShellHooks& hooks, App& app, HandlerDeps deps);

}  // namespace quorvel
