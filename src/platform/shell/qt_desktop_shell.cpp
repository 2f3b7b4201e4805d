// The Qt side of the desktop start: the URL schemes the context names
// (registered before the QApplication exists), the QApplication, the shell
// configuration from the context and the QtShell over it.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop_shell.h"
#include "context/app_context.h"
#include "platform/keychain/keychain_vault_key_store.h"
#include "platform/shell/app_scheme.h"
#include "platform/shell/plugins.h"
#include "platform/shell/qt_shell.h"
#include "platform/shell/shell_rules.h"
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

ShellConfig desktop_config(const context::AppContext& context) {
  ShellConfig config = shell_config_from_context(context);
#if defined(QUORVEL_TEST_OVERRIDES)
  apply_test_overrides(config);
#endif
  return config;
}

class QtDesktopShell final : public app::DesktopShell {
 public:
  QtDesktopShell(ShellConfig config, int& argc, char** argv)
      : application_(argc, argv),
        shell_(named(std::move(config)), std::vector<std::string>(argv, argv + argc)) {}

  ShellHost& host() override { return shell_; }
  ShellServices services() override {
    return {.vault_key_store = std::make_shared<platform::KeychainVaultKeyStore>(
                vault_key::vault_key_service_name(shell_.config().identifier))};
  }
  std::vector<commands::Command> plugin_commands() override { return shell_plugin_commands(shell_); }
  std::vector<std::string> deep_link_schemes() const override { return shell_.config().deep_link_schemes; }

 private:
  // Names the application after the configuration (once the QApplication exists).
  static ShellConfig named(ShellConfig config) {
    QApplication::setApplicationName(QString::fromStdString(config.product_name));
    QApplication::setApplicationVersion(QString::fromStdString(config.version));
    QApplication::setDesktopFileName("quorvel-handler");
    return config;
  }

  QApplication application_;
  QtShell shell_;
};

}  // namespace
}  // namespace quorvel::shell

namespace quorvel::app {

std::unique_ptr<DesktopShell> open_desktop_shell(const context::AppContext& context, int& argc, char** argv) {
  auto names = shell::scheme_names_from(context.schemes.app_scheme, context.schemes.app_origin,
                                        context.plugins.deep_link_schemes);
  if (!names) {
    std::fprintf(stderr, "the application origin %s is not an origin of the scheme %s\n",
                 context.schemes.app_origin.c_str(), context.schemes.app_scheme.c_str());
    return nullptr;
  }
  shell::set_scheme_names(std::move(*names));
  shell::register_url_schemes();
  return std::make_unique<shell::QtDesktopShell>(shell::desktop_config(context), argc, argv);
}

}  // namespace quorvel::app
