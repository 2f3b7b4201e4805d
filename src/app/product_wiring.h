// The composition root of the desktop application: the page's command rows
// with the product's dependencies, the real setup steps and the handlers'
// links to the recording engine. The shell's start calls these once; tests
// build their own dispatchers and steps instead.
#pragma once

#include <memory>
#include <vector>

#include "app/handlers.h"
#include "app/setup.h"
#include "commands/command.h"
#include "vault_key/vault_key_store.h"

namespace quorvel {

// What only the shell layer can build (it lives in Qt code).
struct ShellServices {
  // The OS credential store entry of the vault key; null: no credential store.
  std::shared_ptr<vault_key::VaultKeyStore> vault_key_store;
};

// The page's commands, each with its area's body over the product's services.
std::vector<commands::Command> product_commands(App& app, ShellServices services);

// The setup steps of the product: audio check, stale recovery, database and
// upload queue, the library's start-up sweeps.
SetupSteps product_setup_steps();

// The handlers' view of the process-wide recording engine.
HandlerDeps product_handler_deps();

}  // namespace quorvel
