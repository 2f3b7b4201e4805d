#include "app/product_wiring.h"

#include "audio/engine_handle.h"
#include "commands/auth.h"
#include "commands/library.h"
#include "commands/recording.h"
#include "commands/transcribe.h"
#include "commands/upload.h"
#include "platform/app.h"
#include "platform/audio/backend_selection.h"
#include "platform/curl_http_client.h"
#include "platform/logind_sleep_inhibitor.h"
#include "app/queue_setup.h"

namespace quorvel {

void register_product_commands(commands::Dispatcher& dispatcher, App& app, ShellServices services) {
  // The engine reports lost audio to crash reporting and keeps the system
  // awake through logind while it records.
  audio::configure_audio_process(app.crash_reporter(), system_sleep_inhibitor());
  commands::register_recording_commands(dispatcher);
  commands::register_library_commands(dispatcher);
  commands::register_upload_commands(dispatcher);
  commands::register_transcribe_commands(dispatcher, {.crash = &app.crash_reporter()});

  commands::AuthCommandDeps auth;
  auth.key_store = std::move(services.vault_key_store);
  auth.maintenance = std::make_shared<commands::MaintenanceClient>(
      [] { return std::make_shared<CurlHttpClient>(); });
  commands::register_auth_commands(dispatcher, std::move(auth));
}

SetupSteps product_setup_steps() {
  SetupSteps steps;
  steps.init_audio_system = [] { return audio::init_audio_system(); };
  steps.cleanup_stale_recovery = [](std::chrono::seconds max_age) {
    audio::cleanup_stale_recovery(max_age.count());
  };
  steps.apply_local_retention = [](upload::UploadQueue& queue) { commands::run_startup_retention_sweep(queue.db); };
  steps.sweep_orphan_recordings = [](upload::UploadQueue& queue) { commands::run_startup_orphan_sweep(queue.db); };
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
