/*
 * Builds the seven sign-in rows, each a Command whose body sits beside it. The vault, legacy-vault
 * and window bodies reach the shell through the injected App. prepare_vault_key, get_machine_id
 * and check_maintenance read the dependencies moved into one shared AuthCommandDeps. Each fallible
 * result becomes an Outcome: a JSON success, or the error's display text.
 */
#include "commands/auth.h"

#include "platform/app.h"

namespace quorvel::commands {
namespace {

// A passed Status answers with JSON null, which is Outcome::ok's default. A failed one answers
// with its error as the display text.
Outcome from_status(const Status<>& done) { return done ? Outcome::ok() : Outcome::error(done.error()); }

}  // namespace

std::vector<Command> auth_commands(AuthCommandDeps deps) {
  // The bodies capture this shared pointer by value, so the dependencies outlive this call and
  // stay alive as long as any row that holds them.
  auto shared = std::make_shared<AuthCommandDeps>(std::move(deps));
  using enum ArgKind;
  std::vector<Command> rows;
  rows.push_back(
      {.name = "prepare_vault_key",
       .injects_app = true,
       .error = ErrorForm::Text,
       .body = [shared](const CommandArgs& args) {
         // Without a credential store, the call succeeds only if the prepared key's get() already
         // reports a value, and it then answers with the marker password text. Otherwise it fails
         // with a fixed text.
         if (!shared->key_store) {
           if (shared->prepared->get()) return Outcome::ok(std::string(vault_key::kMarkerPassword));
           return Outcome::error("OS credential store unavailable: no credential store on this system");
         }
         auto marker = vault_key::prepare_vault_key(*shared->prepared, *shared->key_store,
                                                    args.app().shell().app_data_dir(), *shared->random);
         return marker ? Outcome::ok(*marker) : Outcome::error(marker.error());
       }});
  rows.push_back({.name = "legacy_vault_exists",
                  .injects_app = true,
                  .error = ErrorForm::Text,
                  .body = [](const CommandArgs& args) {
                    auto exists = vault_key::legacy_vault_exists(args.app().shell().app_data_dir());
                    return exists ? Outcome::ok(*exists) : Outcome::error(exists.error());
                  }});
  rows.push_back({.name = "delete_legacy_vault",
                  .injects_app = true,
                  .error = ErrorForm::Text,
                  .body = [](const CommandArgs& args) {
                    return from_status(vault_key::delete_legacy_vault(args.app().shell().app_data_dir()));
                  }});
  rows.push_back({.name = "open_auth_window",
                  .injects_app = true,
                  .args = {{"url", Text}},
                  .error = ErrorForm::Text,
                  .body = [](const CommandArgs& args) {
                    return from_status(args.app().shell().open_auth_window(args.text("url")));
                  }});
  // No error form is set, because this body cannot fail. It always answers JSON null.
  rows.push_back({.name = "close_auth_window", .injects_app = true, .body = [](const CommandArgs& args) {
                    args.app().shell().close_auth_window();
                    return Outcome::ok();
                  }});
  rows.push_back({.name = "get_machine_id", .error = ErrorForm::Text, .body = [shared](const CommandArgs&) {
                    auto id = platform::get_machine_id(*shared->machine_id);
                    return id ? Outcome::ok(*id) : Outcome::error(id.error());
                  }});
  // This row runs as a task rather than on the UI thread. A null client fails with a fixed text
  // before anything is dereferenced.
  rows.push_back({.name = "check_maintenance", .shape = Shape::Async, .body = [shared](const CommandArgs&) {
                    if (!shared->maintenance) return Outcome::error("HTTP client could not be built");
                    auto flag = shared->maintenance->check();
                    return flag ? Outcome::ok(*flag) : Outcome::error(flag.error());
                  }});
  return rows;
}

}  // namespace quorvel::commands
