#include "platform/shell/plugins.h"

#include <QUrl>

#include "platform/shell/opener.h"
#include "platform/shell/qt_shell.h"
#include "platform/shell/qt_window.h"
#include "platform/shell/shell_rules.h"
#include "platform/shell/updater.h"
#include "commands/vault_plugin.h"

namespace quorvel::shell {
namespace {

using commands::Outcome;

constexpr std::string_view kVaultPrefix = "plugin:vault|";

std::optional<std::string> text_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

Outcome from_status(const Status<>& s) { return s ? Outcome::ok(nullptr) : Outcome::error(s.error()); }

}  // namespace

bool ShellPlugins::call(const std::string& key, const Json& args, std::function<void(Outcome)> reply) {
  const ShellConfig& config = shell_.config();
  if (key == "plugin:opener|open_url") {
    auto url = text_arg(args, "url");
    if (!url) return reply(Outcome::error("invalid args `url` for command `open_url`: expected a string")), true;
    if (!opener_allows(*url)) return reply(Outcome::error("Not allowed to open url " + *url)), true;
    reply(from_status(open_with_system(QString::fromStdString(*url))));
    return true;
  }
  if (key == "plugin:opener|reveal_item_in_dir") {
    auto path = text_arg(args, "path");
    if (!path) return reply(Outcome::error("invalid args `path` for command `reveal_item_in_dir`: expected a string")), true;
    reply(from_status(reveal_in_file_manager(*path)));
    return true;
  }
  if (key == "plugin:shell|open") {
    auto target = text_arg(args, "path");
    if (!target) return reply(Outcome::error("invalid args `path` for command `open`: expected a string")), true;
    const bool allowed = config.shell_open_allowed ? config.shell_open_allowed(*target)
                                                   : shell_open_allows(config.shell_open_pattern, *target);
    if (!allowed) {
      return reply(Outcome::error("Scoped command argument at position 0 was found, but failed regex validation " +
                                  config.shell_open_pattern)),
             true;
    }
    reply(from_status(open_with_system(QString::fromStdString(*target))));
    return true;
  }
  if (key.rfind(kVaultPrefix, 0) == 0) {
    vault_key::SecretStore* vault = shell_.vault();
    if (vault == nullptr) return false;
    auto outcome = vault_key::invoke_vault_plugin(*vault, std::string_view(key).substr(kVaultPrefix.size()), args);
    if (!outcome) return false;
    reply(std::move(*outcome));
    return true;
  }
  if (key == "plugin:process|exit") {
    int code = 0;
    if (auto it = args.find("code"); it != args.end() && it->is_number_integer()) code = it->get<int>();
    reply(Outcome::ok(nullptr));
    shell_.exit(code);
    return true;
  }
  if (key == "plugin:process|restart") {
    reply(Outcome::ok(nullptr));
    shell_.restart();
    return true;
  }
  if (key == "plugin:updater|check") return shell_.updater().check(reply), true;
  if (key == "plugin:updater|download") return shell_.updater().download(reply), true;
  if (key == "plugin:updater|install") return shell_.updater().install(reply), true;
  if (key == "plugin:updater|download_and_install") return shell_.updater().download_and_install(reply), true;
  if (key == "plugin:app|version") return reply(Outcome::ok(config.version)), true;
  if (key == "plugin:app|name") return reply(Outcome::ok(config.product_name)), true;
  if (key == "plugin:app|identifier") return reply(Outcome::ok(config.identifier)), true;
  if (key == "plugin:app|shell_version") return reply(Outcome::ok(std::string(qVersion()))), true;
  if (key == "plugin:path|resolve_directory") {
    auto dir = shell_.app_data_dir();
    if (!dir) return reply(Outcome::error("unknown path")), true;
    return reply(Outcome::ok(dir->string())), true;
  }
  if (key == "plugin:deep-link|get_current") return reply(Outcome::ok(nullptr)), true;
  if (key == "plugin:window|is_fullscreen" || key == "plugin:window|is_visible" ||
      key == "plugin:window|is_maximized" || key == "plugin:window|is_minimized" || key == "plugin:window|title") {
    ShellWindow* w = shell_.main_window();
    if (w == nullptr) return reply(Outcome::error("window not found")), true;
    if (key == "plugin:window|is_fullscreen") reply(Outcome::ok(w->isFullScreen()));
    else if (key == "plugin:window|is_visible") reply(Outcome::ok(w->isVisible()));
    else if (key == "plugin:window|is_maximized") reply(Outcome::ok(w->isMaximized()));
    else if (key == "plugin:window|is_minimized") reply(Outcome::ok(w->isMinimized()));
    else reply(Outcome::ok(w->windowTitle().toStdString()));
    return true;
  }
  return false;
}

}  // namespace quorvel::shell
