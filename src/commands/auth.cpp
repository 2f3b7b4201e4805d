#include "commands/auth.h"

#include "platform/app.h"

namespace quorvel::commands {
namespace {

Outcome from_status(const Status<>& done) { return done ? Outcome::ok() : Outcome::error(done.error()); }

}  // namespace

std::vector<std::pair<std::string_view, CommandBody>> auth_command_bodies(AuthCommandDeps deps) {
  auto shared = std::make_shared<AuthCommandDeps>(std::move(deps));
  std::vector<std::pair<std::string_view, CommandBody>> bodies;

  bodies.emplace_back("prepare_vault_key", [shared](const CommandArgs& args) {
    if (!shared->key_store) {
      if (shared->prepared->get()) return Outcome::ok(std::string(vault_key::kMarkerPassword));
      return Outcome::error("OS credential store unavailable: no credential store on this system");
    }
    auto marker = vault_key::prepare_vault_key(*shared->prepared, *shared->key_store,
                                               args.app().shell().app_data_dir(), *shared->random);
    return marker ? Outcome::ok(*marker) : Outcome::error(marker.error());
  });

  bodies.emplace_back("legacy_vault_exists", [](const CommandArgs& args) {
    auto exists = vault_key::legacy_vault_exists(args.app().shell().app_data_dir());
    return exists ? Outcome::ok(*exists) : Outcome::error(exists.error());
  });

  bodies.emplace_back("delete_legacy_vault", [](const CommandArgs& args) {
    return from_status(vault_key::delete_legacy_vault(args.app().shell().app_data_dir()));
  });

  bodies.emplace_back("get_machine_id", [shared](const CommandArgs&) {
    auto id = platform::get_machine_id(*shared->machine_id);
    return id ? Outcome::ok(*id) : Outcome::error(id.error());
  });

  bodies.emplace_back("check_maintenance", [shared](const CommandArgs&) {
    if (!shared->maintenance) return Outcome::error("HTTP client could not be built");
    auto flag = shared->maintenance->check();
    return flag ? Outcome::ok(*flag) : Outcome::error(flag.error());
  });

  bodies.emplace_back("open_auth_window", [](const CommandArgs& args) {
    return from_status(args.app().shell().open_auth_window(args.text("url")));
  });

  bodies.emplace_back("close_auth_window", [](const CommandArgs& args) {
    args.app().shell().close_auth_window();
    return Outcome::ok();
  });

  return bodies;
}

}  // namespace quorvel::commands
