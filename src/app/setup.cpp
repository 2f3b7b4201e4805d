/*
 * run_setup calls the injected steps in a fixed order and decides what each failure costs. Only
 * the application menu can fail setup; a tray or deep-link failure is a warning, and an audio or
 * queue failure is logged and sent to crash reporting while start-up continues.
 */
#include "app/setup.h"

#include <fmt/format.h>

#include "app/menu_spec.h"
#include "base/log.h"
#include "platform/app.h"

namespace quorvel {

std::string setup_failure_message(std::string_view error) {
  return fmt::format("Failed to setup app: error encountered during setup hook: {}", error);
}

Status<> run_setup(App& app, const SetupSteps& steps) {
  // Logging starts first so that every later step can report.
  log::init_logging();
  auto log = log::logger("quorvel_lib");
  log->info("Quorvel starting up");

  Shell& shell = app.shell();
  if (auto menu = shell.set_app_menu(menu::app_menu()); !menu) return Err(menu.error());

  // Without a tray host (some Linux desktops) the application still runs; the
  // window and the menu remain the way in.
  if (auto tray = shell.set_tray(menu::tray_menu()); !tray) {
    log->warn("Failed to create tray icon: {}", tray.error());
  }

  if (steps.init_audio_system) {
    if (auto audio = steps.init_audio_system(); !audio) {
      std::string text = fmt::format("Failed to initialize audio system: {}", audio.error());
      log->error("{}", text);
      app.crash_reporter().capture_message(CrashLevel::Error, text);
    }
  }

  if (steps.cleanup_stale_recovery) steps.cleanup_stale_recovery(kStaleRecoveryAge);

  if (steps.open_upload_queue) {
    const std::filesystem::path db_path = app.data_dir() / "upload_queue.db";
    auto opened = steps.open_upload_queue(app, db_path);
    // A successful result that holds a null pointer also counts as a failure, reported as "no
    // queue was built".
    if (opened && *opened) {
      QueuePtr queue = std::move(opened).value();
      // The processor starts before the sweeps, and the queue becomes managed state only after
      // them.
      if (steps.spawn_upload_processor) steps.spawn_upload_processor(queue);
      if (steps.apply_local_retention) steps.apply_local_retention(*queue);
      if (steps.sweep_orphan_recordings) steps.sweep_orphan_recordings(*queue);
      if (steps.register_queue) {
        steps.register_queue(app, queue);
      } else {
        app.manage_queue(queue);
      }
      log->info("Upload queue initialized");
    } else {
      std::string detail = opened ? std::string("no queue was built") : opened.error().display();
      std::string text = fmt::format("Failed to initialize upload queue: {}", detail);
      log->error("{}", text);
      app.crash_reporter().capture_message(CrashLevel::Error, text);
    }
  }

  // The schemes are registered last; the list is "quorvel" unless the start replaced it.
  if (auto schemes = shell.register_deep_link_schemes(steps.deep_link_schemes); !schemes) {
    log->warn("Failed to register deep link protocol: {}", schemes.error());
  }
  return {};
}

}  // namespace quorvel
