// quorvel::app::run_desktop: the application's start after the worker switch.
// In order: crash reporting; the application context on its own 8 MiB
// thread; the URL schemes it names (before the QApplication); the shell over
// the context's values; the runtime, the application and the dispatcher with
// every command of the product; the setup step and the handlers; then the
// event loop, whose exit code ends the process (run_desktop does not come
// back unless start-up stops early).
#include "app/run_desktop.h"

#include <QApplication>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/context_thread.h"
#include "app/handlers.h"
#include "app/product_wiring.h"
#include "app/setup.h"
#include "commands/dispatcher.h"
#include "commands/vault_plugin.h"
#include "context/app_context.h"
#include "platform/app.h"
#include "platform/crash_envelope_reporter.h"
#include "platform/exit_signals.h"
#include "platform/keychain/keychain_vault_key_store.h"
#include "platform/process_exit.h"
#include "platform/runtime.h"
#include "platform/shell/app_scheme.h"
#include "platform/shell/plugins.h"
#include "platform/shell/qt_shell.h"
#include "platform/shell/run_desktop_shell.h"
#include "platform/shell/shell_rules.h"
#include "platform/shell_host.h"
#include "quorvel_web_assets.h"
#include "vault_key/secret_store.h"
#include "vault_key/vault_key.h"

namespace quorvel::shell {
namespace {

#if defined(QUORVEL_TEST_OVERRIDES)
// Builds with tests only (never a release build): the end-to-end suite points
// the updater at its own manifest server and key; a set but empty endpoint
// leaves the updater without any.
void apply_test_overrides(ShellConfig& config) {
  if (const char* endpoint = std::getenv("QUORVEL_DEV_UPDATER_ENDPOINT"); endpoint != nullptr) {
    config.updater_endpoints.clear();
    if (*endpoint != '\0') config.updater_endpoints.push_back(endpoint);
  }
  if (const char* key = std::getenv("QUORVEL_DEV_UPDATER_PUBKEY"); key != nullptr && *key != '\0') {
    config.updater_pubkey = key;
  }
}
#endif

}  // namespace

int run_desktop_with(int argc, char** argv) {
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

  // The schemes the context names, registered before the QApplication exists.
  auto names = scheme_names_from(context.schemes.app_scheme, context.schemes.app_origin,
                                 context.plugins.deep_link_schemes);
  if (!names) {
    std::fprintf(stderr, "the application origin %s is not an origin of the scheme %s\n",
                 context.schemes.app_origin.c_str(), context.schemes.app_scheme.c_str());
    return 1;
  }
  set_scheme_names(std::move(*names));
  register_url_schemes();
  QApplication application(argc, argv);

  ShellConfig config = shell_config_from_context(context);
#if defined(QUORVEL_TEST_OVERRIDES)
  apply_test_overrides(config);
#endif
  QApplication::setApplicationName(QString::fromStdString(config.product_name));
  QApplication::setApplicationVersion(QString::fromStdString(config.version));
  QApplication::setDesktopFileName("quorvel-handler");

  std::vector<std::string> args(argv, argv + argc);
  QtShell shell(config, args);
  // The page's secret store: its password hash is the vault key's.
  vault_key::SecretStore vault(
      {.data_dir = shell.app_data_dir(), .hash_password = vault_key::vault_password_key});

  Runtime runtime;
  App app(shell, runtime, *crash);
  ShellServices services;
  services.vault_key_store =
      std::make_shared<platform::KeychainVaultKeyStore>(vault_key::vault_key_service_name(config.identifier));
  // The registry: the page's commands, then the plugin calls the permission
  // table may grant (the shell's own and the secret store's).
  std::vector<commands::Command> rows = product_commands(app, std::move(services));
  for (std::vector<commands::Command> plugin_rows :
       {shell_plugin_commands(shell), vault_key::vault_plugin_commands(vault)}) {
    rows.insert(rows.end(), std::make_move_iterator(plugin_rows.begin()),
                std::make_move_iterator(plugin_rows.end()));
  }
  commands::Dispatcher dispatcher(app, std::move(rows));

  ShellHooks hooks;
  install_handlers(hooks, app, product_handler_deps());
  SetupSteps steps = product_setup_steps();
  steps.deep_link_schemes = config.deep_link_schemes;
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

}  // namespace quorvel::shell

namespace quorvel::app {

int run_desktop(int argc, char** argv) { return shell::run_desktop_with(argc, argv); }

}  // namespace quorvel::app
