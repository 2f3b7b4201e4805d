/*
 * Wires the product's concrete parts together. One DeferredEngine is made here and handed both to
 * the page's recording commands and to the close and exit handlers, and each of them calls
 * engine->handle() on every use. The setup steps pair the audio and library start-up steps with
 * the upload queue's own steps.
 */
#include "app/product_wiring.h"

#include "app/queue_setup.h"
#include "audio/engine_handle.h"
#include "audio/recordings_dir.h"
#include "commands/library.h"
#include "commands/registry.h"
#include "platform/app.h"
#include "platform/audio/backend_selection.h"
#include "platform/curl_http_client.h"
#include "platform/logind_sleep_inhibitor.h"

namespace quorvel {

std::shared_ptr<audio::DeferredEngine> product_audio_engine(CrashReporter& crash) {
  // A no-op deleter: the warnings queue and the engine hold the reporter without owning it, so it
  // must stay alive as long as they do.
  std::shared_ptr<CrashReporter> shared(&crash, [](CrashReporter*) {});  // not owned
  audio::audio_warnings().set_crash_reporter(shared);
  audio::EngineDeps deps;
  deps.storage_dir = audio::recordings_dir();
  auto clock = std::make_shared<audio::SystemClock>();
  deps.clock = clock;
  deps.sleeper = std::make_shared<audio::SystemSleeper>();
  deps.free_space = std::make_shared<audio::StatvfsFreeSpace>();
  // The engine keeps the system awake through logind while it records, and
  // reports lost audio to crash reporting.
  deps.keep_awake = system_sleep_inhibitor();
  // The same non-owning pointer goes to the engine after the warnings queue has taken its copy.
  deps.crash = std::move(shared);
  deps.backend = audio::audio_backend_from_environment(clock);
  return std::make_shared<audio::DeferredEngine>(std::move(deps));
}

std::vector<commands::Command> product_commands(App& app, ShellServices services,
                                                std::shared_ptr<audio::DeferredEngine> engine) {
  commands::AreaDeps deps;
  deps.recording.engine = [engine = std::move(engine)] { return engine->handle(); };
  deps.transcribe.crash = &app.crash_reporter();
  deps.auth.key_store = std::move(services.vault_key_store);
  deps.auth.maintenance =
      std::make_shared<commands::MaintenanceClient>([] { return std::make_shared<CurlHttpClient>(); });
  return commands::page_commands(std::move(deps));
}

SetupSteps product_setup_steps() {
  SetupSteps steps;
  steps.init_audio_system = [] { return audio::init_audio_system(); };
  // The sweep takes the age as a plain count of seconds, which is 604800 for the 7-day default.
  steps.cleanup_stale_recovery = [](std::chrono::seconds max_age) {
    audio::cleanup_stale_recovery(max_age.count());
  };
  steps.apply_local_retention = [](upload::UploadQueue& queue) {
    commands::run_startup_retention_sweep(queue.db);
  };
  steps.sweep_orphan_recordings = [](upload::UploadQueue& queue) {
    commands::run_startup_orphan_sweep(queue.db);
  };
  // This is called after the two sweeps are set, so it keeps them and fills only the queue's open
  // and processor steps.
  upload::add_upload_queue_steps(steps);
  return steps;
}

HandlerDeps product_handler_deps(std::shared_ptr<audio::DeferredEngine> engine) {
  HandlerDeps deps;
  deps.is_recording_active = [engine] { return audio::is_recording_active(*engine->handle()); };
  deps.preserve_live_recording = [engine](std::string_view reason) {
    audio::preserve_live_recording(*engine->handle(), reason);
  };
  return deps;
}

}  // namespace quorvel
