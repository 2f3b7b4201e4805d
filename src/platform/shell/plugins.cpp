/*
 * Builds the registry rows for the shell's own plugin calls over one QtShell. A row whose body
 * takes only the arguments returns its Outcome at once. A row whose body also takes an Answer
 * (process, updater) replies through it, possibly later. The bodies hold the shell and its
 * configuration by reference or pointer. They look up the main window, the updater or the data
 * folder at each call, not when the rows are built.
 */
#include "platform/shell/plugins.h"

#include <QUrl>

#include "platform/shell/opener.h"
#include "platform/shell/qt_shell.h"
#include "platform/shell/qt_window.h"
#include "platform/shell/shell_rules.h"
#include "platform/shell/updater.h"

namespace quorvel::shell {
namespace {

using commands::Answer;
using commands::CommandArgs;
using commands::Outcome;
using enum commands::ArgKind;

// A successful Status becomes an ok Outcome with a null value; a failed one passes on its error
// text.
Outcome from_status(const Status<>& s) { return s ? Outcome::ok(nullptr) : Outcome::error(s.error()); }

// A query of the main window; "window not found" when it is gone.
commands::Command window_row(QtShell& shell, std::string_view name, std::function<Json(ShellWindow&)> read) {
  // The main window is looked up on every call, so once it is gone the row answers with an error
  // instead of touching a deleted window.
  return {.name = name, .plugin = "window", .body = [&shell, read = std::move(read)](const CommandArgs&) {
            ShellWindow* w = shell.main_window();
            if (w == nullptr) return Outcome::error("window not found");
            return Outcome::ok(read(*w));
          }};
}

// An updater step: it answers when its network work is done.
commands::Command updater_row(QtShell& shell, std::string_view name, void (Updater::*step)(Updater::Done)) {
  // The member pointer is applied to the shell's updater at call time, and the Answer is handed
  // over as the step's completion callback.
  return {.name = name, .plugin = "updater", .body = [&shell, step](const CommandArgs&, Answer answer) {
            (shell.updater().*step)(std::move(answer));
          }};
}

// The value is computed on every call, not when the row is built.
commands::Command app_row(std::string_view name, std::function<Json()> value) {
  return {.name = name, .plugin = "app", .body = [value = std::move(value)](const CommandArgs&) {
            return Outcome::ok(value());
          }};
}

}  // namespace

std::vector<commands::Command> shell_plugin_commands(QtShell& shell) {
  const ShellConfig& config = shell.config();
  // A pointer copy lets the lambdas below capture the shell by value.
  QtShell* s = &shell;
  return {
      {.name = "open_url",
       .plugin = "opener",
       .args = {{"url", PluginText}},
       .error = commands::ErrorForm::Text,
       .body =
           [](const CommandArgs& a) {
             // This is the same opener_allows check that QtShell::open_url makes, run before the
             // URL reaches the system handler.
             const std::string& url = a.text("url");
             if (!opener_allows(url)) return Outcome::error("Not allowed to open url " + url);
             return from_status(open_with_system(QString::fromStdString(url)));
           }},
      {.name = "reveal_item_in_dir",
       .plugin = "opener",
       .args = {{"path", PluginText}},
       .error = commands::ErrorForm::Text,
       .body = [](const CommandArgs& a) { return from_status(reveal_in_file_manager(a.text("path"))); }},
      {.name = "open",
       .plugin = "shell",
       .args = {{"path", PluginText}},
       .error = commands::ErrorForm::Text,
       .body =
           [&config](const CommandArgs& a) {
             // A configured predicate takes precedence; without one, the target is matched against
             // the pattern. The error names the pattern in both cases.
             const std::string& target = a.text("path");
             const bool allowed = config.shell_open_allowed
                                      ? config.shell_open_allowed(target)
                                      : shell_open_allows(config.shell_open_pattern, target);
             if (!allowed) {
               return Outcome::error(
                   "Scoped command argument at position 0 was found, but failed regex validation " +
                   config.shell_open_pattern);
             }
             return from_status(open_with_system(QString::fromStdString(target)));
           }},
      // Both answer before the process goes.
      {.name = "exit",
       .plugin = "process",
       .args = {{"code", PluginExitCode}},
       .body =
           [s](const CommandArgs& a, Answer answer) {
             // QtShell::exit and restart only post their work to the UI thread, so the answer is
             // given before the quit is even queued.
             answer(Outcome::ok(nullptr));
             s->exit(static_cast<int>(a.exit_code("code")));
           }},
      {.name = "restart",
       .plugin = "process",
       .body =
           [s](const CommandArgs&, Answer answer) {
             answer(Outcome::ok(nullptr));
             s->restart();
           }},
      updater_row(shell, "check", &Updater::check),
      updater_row(shell, "download", &Updater::download),
      updater_row(shell, "install", &Updater::install),
      updater_row(shell, "download_and_install", &Updater::download_and_install),
      app_row("version", [&config] { return Json(config.version); }),
      app_row("name", [&config] { return Json(config.product_name); }),
      app_row("identifier", [&config] { return Json(config.identifier); }),
      app_row("shell_version", [] { return Json(std::string(qVersion())); }),
      {.name = "resolve_directory",
       .plugin = "path",
       .error = commands::ErrorForm::Text,
       .body =
           [s](const CommandArgs&) {
             // Fails with "unknown path" when no data folder can be derived from the environment.
             auto dir = s->app_data_dir();
             if (!dir) return Outcome::error("unknown path");
             return Outcome::ok(dir->string());
           }},
      {.name = "get_current",
       .plugin = "deep-link",
       .body = [](const CommandArgs&) { return Outcome::ok(nullptr); }},
      window_row(shell, "is_fullscreen", [](ShellWindow& w) { return Json(w.isFullScreen()); }),
      window_row(shell, "is_visible", [](ShellWindow& w) { return Json(w.isVisible()); }),
      window_row(shell, "is_maximized", [](ShellWindow& w) { return Json(w.isMaximized()); }),
      window_row(shell, "is_minimized", [](ShellWindow& w) { return Json(w.isMinimized()); }),
      window_row(shell, "title", [](ShellWindow& w) { return Json(w.windowTitle().toStdString()); }),
  };
}

}  // namespace quorvel::shell
