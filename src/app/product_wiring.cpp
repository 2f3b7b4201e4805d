#include "app/product_wiring.h"

#include "app/queue_setup.h"
#include "audio/engine_handle.h"
#include "commands/library.h"
#include "commands/registry.h"
#include "platform/app.h"
#include "platform/audio/backend_selection.h"
#include "platform/curl_http_client.h"
#include "platform/logind_sleep_inhibitor.h"

namespace quorvel {

std::vector<commands::Command> product_commands(App& app, ShellServices services) {
  // The engine reports lost audio to crash reporting and keeps the system
  // awake through logind while it records.
  audio::configure_audio_process(app.crash_reporter(), system_sleep_inhibitor());
  commands::AreaDeps deps;
  deps.transcribe.crash = &app.crash_reporter();
  deps.auth.key_store = std::move(services.vault_key_store);
  deps.auth.maintenance =
      std::make_shared<commands::MaintenanceClient>([] { return std::make_shared<CurlHttpClient>(); });
  return commands::page_commands(std::move(deps));
}

SetupSteps product_setup_steps() {
  SetupSteps steps;
  steps.init_audio_system = [] { return audio::init_audio_system(); };
  steps.cleanup_stale_recovery = [](std::chrono::seconds max_age) {
    audio::cleanup_stale_recovery(max_age.count());
  };
  steps.apply_local_retention = [](upload::UploadQueue& queue) {
    commands::run_startup_retention_sweep(queue.db);
  };
  steps.sweep_orphan_recordings = [](upload::UploadQueue& queue) {
    commands::run_startup_orphan_sweep(queue.db);
  };
  upload::add_upload_queue_steps(steps);
  return steps;
}

HandlerDeps product_handler_deps() {
  HandlerDeps deps;
  deps.is_recording_active = [] { return audio::is_recording_active(); };
  deps.preserve_live_recording = [](std::string_view reason) { audio::preserve_live_recording(reason); };
  return deps;
}

}  // namespace quorvel
