// The commands of the sign-in area: the vault key (prepare_vault_key,
// legacy_vault_exists, delete_legacy_vault), the machine identifier
// (get_machine_id), the maintenance flag (check_maintenance) and the sign-in
// window (open_auth_window, close_auth_window). The shell builds the
// dependencies once at start; the bodies run where the dispatcher runs them
// (check_maintenance as a task, the others on the UI thread).
#pragma once

#include <memory>
#include <vector>

#include "commands/command.h"
#include "commands/maintenance.h"
#include "platform/machine_id.h"
#include "vault_key/vault_key.h"

namespace quorvel::commands {

struct AuthCommandDeps {
  // The OS credential store entry of the vault key (service name:
  // vault_key::vault_key_service_name(identifier)); null: no store available.
  std::shared_ptr<vault_key::VaultKeyStore> key_store;
  // Where the system identifier comes from.
  std::shared_ptr<platform::MachineIdSource> machine_id = std::make_shared<platform::FileMachineIdSource>();
  // The process's maintenance client (its HTTP client is built on first use);
  // null: check_maintenance fails.
  std::shared_ptr<MaintenanceClient> maintenance;
  // The process's PREPARED_VAULT_KEY and random source (tests pass their own).
  vault_key::PreparedVaultKey* prepared = &vault_key::prepared_vault_key();
  vault_key::RandomSource* random = &vault_key::system_random();
};

// The seven rows, in the page's order.
std::vector<Command> auth_commands(AuthCommandDeps deps = {});

}  // namespace quorvel::commands
