// quorvel::app::run_desktop: the application's start after the worker switch.
// The hooks below are the shell's minimal stand-ins for the core's handlers
// and setup (src/lib/handlers.cpp, src/lib/setup.cpp); LEAD: replace
// local_hooks() with those once they are in main.
#include "app/run_desktop.h"

#include <QApplication>

#include <string>
#include <vector>

#include "lib/app.h"
#include "lib/build_config.h"
#include "lib/dispatcher.h"
#include "lib/log.h"
#include "lib/shell_host.h"
#include "platform/crash_reporter.h"
#include "platform/runtime.h"
#include "platform/shell/app_scheme.h"
#include "platform/shell/qt_shell.h"
#include "platform/shell/run_desktop_shell.h"
#include "platform/shell/shell_rules.h"

namespace quorvel::shell {
namespace {

MenuSpec app_menu() {
  using K = MenuItem::Kind;
  return MenuSpec{{
      {"File", {{K::Custom, "new-project", "New Project", "CmdOrCtrl+N"},
                {K::Custom, "import-audio", "Import Audio", ""},
                {K::Separator, "", "", ""},
                {K::CloseWindow, "", "", ""}}},
      {"Edit", {{K::Undo, "", "", ""}, {K::Redo, "", "", ""}, {K::Separator, "", "", ""}, {K::Cut, "", "", ""},
                {K::Copy, "", "", ""}, {K::Paste, "", "", ""}, {K::SelectAll, "", "", ""}}},
      {"View", {{K::Custom, "zoom-in", "Zoom In", "CmdOrCtrl+="},
                {K::Custom, "zoom-out", "Zoom Out", "CmdOrCtrl+-"},
                {K::Custom, "zoom-actual", "Actual Size", "CmdOrCtrl+0"},
                {K::Separator, "", "", ""},
                {K::Custom, "toggle-fullscreen", "Toggle Fullscreen", "F11"}}},
      {"Help", {{K::Custom, "documentation", "Documentation", ""}, {K::Custom, "send-feedback", "Send Feedback", ""}}},
  }};
}

void show_main(Shell& shell) {
  if (auto w = shell.window("main")) {
    (void)w->show();
    (void)w->unminimize();
    (void)w->set_focus();
  }
}

// LEAD: stand-ins for the core's setup and handlers.
ShellHooks local_hooks(App& app, const ShellConfig& config) {
  Shell& shell = app.shell();
  ShellHooks hooks;
  hooks.setup = [&shell, &config]() -> Status<> {
    log::logger("quorvel_lib")->info("Quorvel starting up");
    if (auto s = shell.set_app_menu(app_menu()); !s) return s;
    TraySpec tray{"Quorvel", {{MenuItem::Kind::Custom, "show-hide", "Show / Hide Window", ""},
                              {MenuItem::Kind::Separator, "", "", ""},
                              {MenuItem::Kind::Custom, "tray-quit", "Quit Quorvel", ""}}};
    if (auto s = shell.set_tray(tray); !s) log::logger("quorvel_lib")->warn("No tray icon: {}", s.error());
    if (auto s = shell.register_deep_link_schemes(config.deep_link_schemes); !s) {
      log::logger("quorvel_lib")->warn("Failed to register deep link protocol: {}", s.error());
    }
    return {};
  };
  hooks.on_menu_event = [&shell, &config](std::string_view id) {
    if (id == "new-project" || id == "import-audio" || id == "zoom-in" || id == "zoom-out" || id == "zoom-actual") {
      (void)shell.emit("menu-action", Json(std::string(id)));
    } else if (id == "toggle-fullscreen") {
      if (auto w = shell.window("main")) {
        auto full = w->is_fullscreen();
        (void)w->set_fullscreen(!(full && *full));
      }
    } else if (id == "documentation") {
      (void)shell.open_url(config.site_url + "/help");
    } else if (id == "send-feedback") {
      (void)shell.open_url(config.site_url + "/contact");
    }
  };
  hooks.on_close_requested = [](std::string_view) { return true; };  // no live recording in this stand-in
  hooks.on_tray_menu_event = [&shell](std::string_view id) {
    if (id == "show-hide") {
      if (auto w = shell.window("main")) {
        auto visible = w->is_visible();
        if (visible && *visible) {
          (void)w->hide();
        } else {
          (void)w->show();
          (void)w->set_focus();
        }
      }
    } else if (id == "tray-quit") {
      shell.exit(0);
    }
  };
  hooks.on_tray_icon_event = [&shell](const TrayIconEvent& e) {
    if (e.kind == TrayIconEvent::Kind::Click && e.button == TrayIconEvent::Button::Left && e.button_up) {
      show_main(shell);
    }
  };
  hooks.on_second_instance = [&shell](const std::vector<std::string>& argv, const std::string&) {
    if (auto link = first_deep_link(argv)) (void)shell.emit("deep-link-received", Json(*link));
    show_main(shell);
  };
  hooks.on_exit = [] {};
  return hooks;
}

}  // namespace

int run_desktop_with(int argc, char** argv, ShellConfig config) {
  log::init_logging();
  register_url_schemes();  // before the QApplication exists
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromStdString(config.product_name));
  QApplication::setApplicationVersion(QString::fromStdString(config.version));
  QApplication::setDesktopFileName("quorvel-handler");

  std::vector<std::string> args(argv, argv + argc);
  QtShell shell(config, args);
  Runtime runtime;
  NullCrashReporter crash;  // LEAD: the crash reporter built from the environment
  App app(shell, runtime, crash);
  commands::Dispatcher dispatcher(app);
  dispatcher.set_body("open_auth_window", [](const commands::CommandArgs& a) {
    auto s = a.app().shell().open_auth_window(a.text("url"));
    return s ? commands::Outcome::ok(nullptr) : commands::Outcome::error(s.error());
  });
  dispatcher.set_body("close_auth_window", [](const commands::CommandArgs& a) {
    a.app().shell().close_auth_window();
    return commands::Outcome::ok(nullptr);
  });
  ShellHooks hooks = local_hooks(app, shell.config());
  hooks.dispatcher = &dispatcher;
  return shell.run(hooks);
}

}  // namespace quorvel::shell

namespace quorvel::app {

int run_desktop(int argc, char** argv) { return shell::run_desktop_with(argc, argv, shell::local_shell_config()); }

}  // namespace quorvel::app
