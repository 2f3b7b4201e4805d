/*
 * Turns what the shell reports into actions: each menu id, close request, tray pick or click,
 * second launch and exit goes to one function here, which changes the "main" window, opens a page
 * of the site, or emits "menu-action" or "deep-link-received" with a short string payload.
 * install_handlers stores these functions as lambdas in ShellHooks. The menu, close and exit
 * lambdas share one const copy of HandlerDeps, while the tray and second-instance lambdas need
 * only the application.
 */
#include "app/handlers.h"

#include <memory>

#include "app/menu_spec.h"
#include "platform/app.h"

namespace quorvel {
namespace {

constexpr std::string_view kMainWindow = "main";
constexpr std::string_view kDeepLinkPrefix = "quorvel://";

std::string site_page(const std::string& site, std::string_view path) {
  // Trailing slashes are dropped so that the join has exactly one slash: a site ending in "//"
  // plus "/help" gives the site, one slash, then "help".
  std::string base = site;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + std::string(path);
}

void emit_quietly(App& app, std::string_view event, const std::string& payload) {
  (void)app.shell().emit(event, Json(payload));
}

}  // namespace

void on_menu_event(App& app, const HandlerDeps& deps, std::string_view id) {
  using namespace menu;
  // These five ids are for the page to act on, and the id itself is the event's payload, e.g.
  // "zoom-in".
  if (id == kNewProject || id == kImportAudio || id == kZoomIn || id == kZoomOut || id == kZoomActual) {
    emit_quietly(app, "menu-action", std::string(id));
  } else if (id == kToggleFullscreen) {
    if (auto window = app.shell().window(kMainWindow)) {
      auto fullscreen = window->is_fullscreen();
      // A state that cannot be read counts as windowed: go fullscreen.
      (void)window->set_fullscreen(!(fullscreen.ok() && *fullscreen));
    }
  } else if (id == kDocumentation) {
    (void)app.shell().open_url(site_page(deps.site_url, "/help"));
  } else if (id == kSendFeedback) {
    (void)app.shell().open_url(site_page(deps.site_url, "/contact"));
  }
  // Any other id is a predefined item, which the shell handles itself.
}

bool on_close_requested(App& app, const HandlerDeps& deps, std::string_view window_label) {
  if (window_label != kMainWindow) return true;
  // An unset is_recording_active counts as no recording, so the close goes ahead.
  if (!deps.is_recording_active || !deps.is_recording_active()) return true;
  // Keep the window; the page decides whether to keep or discard the recording
  // and then closes the window through close_main_window.
  emit_quietly(app, "menu-action", "close-window");
  return false;
}

void on_tray_menu_event(App& app, std::string_view id) {
  if (id == menu::kTrayShowHide) {
    auto window = app.shell().window(kMainWindow);
    if (!window) return;
    auto visible = window->is_visible();
    // A visibility that cannot be read counts as hidden, so the pick shows and focuses the window.
    if (visible.ok() && *visible) {
      (void)window->hide();
    } else {
      (void)window->show();
      (void)window->set_focus();
    }
  } else if (id == menu::kTrayQuit) {
    // No close veto here: the exit handler keeps a live recording for recovery.
    app.shell().exit(0);
  }
}

void on_tray_icon_event(App& app, const TrayIconEvent& event) {
  // Only the release of a left-button click shows the window; presses, other buttons and other
  // kinds of event are ignored.
  if (event.kind == TrayIconEvent::Kind::Click && event.button == TrayIconEvent::Button::Left &&
      event.button_up) {
    show_main_window(app);
  }
}

void on_second_instance(App& app, const std::vector<std::string>& argv) {
  for (const auto& arg : argv) {
    if (arg.compare(0, kDeepLinkPrefix.size(), kDeepLinkPrefix) == 0) {
      emit_quietly(app, "deep-link-received", arg);
      break;
    }
  }
  show_main_window(app);
}

void on_exit(const HandlerDeps& deps) {
  // An unset preserve_live_recording makes the exit a no-op.
  if (deps.preserve_live_recording) deps.preserve_live_recording("app exit");
}

void show_main_window(App& app) {
  auto window = app.shell().window(kMainWindow);
  if (!window) return;
  (void)window->show();
  (void)window->unminimize();
  (void)window->set_focus();
}

void install_handlers(ShellHooks& hooks, App& app, HandlerDeps deps) {
  // One immutable copy is shared by the lambdas below, so copying a hook copies a pointer, not the
  // functions inside.
  auto shared = std::make_shared<const HandlerDeps>(std::move(deps));
  hooks.on_menu_event = [&app, shared](std::string_view id) { on_menu_event(app, *shared, id); };
  hooks.on_close_requested = [&app, shared](std::string_view label) {
    return on_close_requested(app, *shared, label);
  };
  hooks.on_tray_menu_event = [&app](std::string_view id) { on_tray_menu_event(app, id); };
  hooks.on_tray_icon_event = [&app](const TrayIconEvent& event) { on_tray_icon_event(app, event); };
  hooks.on_second_instance = [&app](const std::vector<std::string>& argv, const std::string&) {
    on_second_instance(app, argv);
  };
  hooks.on_exit = [shared] { on_exit(*shared); };
}

}  // namespace quorvel
