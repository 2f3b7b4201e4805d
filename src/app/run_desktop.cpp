// quorvel::app::run_desktop: the application's start after the worker switch.
// In order: the exit signals; crash reporting; the application context on its
// own 8 MiB thread; the desktop shell over the context (its URL schemes, the
// window system's application, the shell); the secret store, the runtime, the
// application, the recording engine and the dispatcher with every command of
// the product; the setup step and the handlers; then the event loop, whose
// exit code ends the process (run_desktop does not come back unless start-up
// stops early).
#include "app/run_desktop.h"

#include <atomic>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/context_thread.h"
#include "app/desktop_shell.h"
#include "app/handlers.h"
#include "app/product_wiring.h"
#include "app/setup.h"
#include "commands/dispatcher.h"
#include "commands/vault_plugin.h"
#include "context/app_context.h"
#include "platform/app.h"
#include "platform/crash_envelope_reporter.h"
#include "platform/exit_signals.h"
#include "platform/process_exit.h"
#include "platform/runtime.h"
#include "quorvel_web_assets.h"
#include "vault_key/secret_store.h"
#include "vault_key/vault_key.h"

namespace quorvel::app {

int run_desktop(int argc, char** argv) {
  // SIGTERM, SIGINT and SIGHUP end the event loop like a normal exit, so the
  // exit handler keeps a live recording for recovery. Watched before any other
  // thread starts (threads inherit the blocked mask); before the shell exists
  // there is nothing to keep, and the process just ends.
  static std::atomic<Shell*> exit_target{nullptr};
  ExitSignalWatcher exit_signals([](int signal) {
    if (Shell* target = exit_target.load()) {
      target->exit(0);
    } else {
      std::_Exit(128 + signal);
    }
  });

  // The reporter stays active until the process ends.
  std::unique_ptr<CrashReporter> crash = start_crash_reporting();

  // The context is built on a thread of its own with a large stack; this
  // thread waits for it and does nothing else meanwhile.
  const context::AssetRecord& assets = quorvel::assets::quorvel_web_assets();
  auto built =
      run_with_large_stack<context::AppContext>([&assets] { return context::build_app_context(assets); });
  if (!built) return report_context_failure(built.error());
  const context::AppContext context = std::move(built).value();

  std::unique_ptr<DesktopShell> desktop = open_desktop_shell(context, argc, argv);
  if (!desktop) return 1;
  ShellHost& shell = desktop->host();
  // The page's secret store: its password hash is the vault key's.
  vault_key::SecretStore vault(
      {.data_dir = shell.app_data_dir(), .hash_password = vault_key::vault_password_key});

  Runtime runtime;
  App app(shell, runtime, *crash);
  ShellServices services = desktop->services();
  std::shared_ptr<audio::DeferredEngine> engine = product_audio_engine(*crash);
  // The registry: the page's commands, then the plugin calls the permission
  // table may grant (the shell's own and the secret store's).
  std::vector<commands::Command> rows = product_commands(app, std::move(services), engine);
  for (std::vector<commands::Command> plugin_rows :
       {desktop->plugin_commands(), vault_key::vault_plugin_commands(vault)}) {
    rows.insert(rows.end(), std::make_move_iterator(plugin_rows.begin()),
                std::make_move_iterator(plugin_rows.end()));
  }
  commands::Dispatcher dispatcher(app, std::move(rows));

  ShellHooks hooks;
  install_handlers(hooks, app, product_handler_deps(engine));
  SetupSteps steps = product_setup_steps();
  steps.deep_link_schemes = desktop->deep_link_schemes();
  hooks.setup = [&app, steps] { return run_setup(app, steps); };
  hooks.dispatcher = &dispatcher;
  exit_target.store(&shell);
  const int code = shell.run(hooks);
  exit_target.store(nullptr);

  // The process ends here, with the event loop's code. Nothing started above
  // is torn down first: the runtime's tasks (the upload processor, a download
  // in flight) are never stopped, so none of them can outlive the application
  // it refers to or hold up the exit. The window state was saved and the exit
  // handler ran when the loop ended; what the crash reporter captured on the
  // way out gets a bounded time to leave.
  end_process(code, *crash);
}

}  // namespace quorvel::app
