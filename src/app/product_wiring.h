// The composition root of the desktop application: every subsystem's command
// bodies installed into the dispatcher, the real setup steps and the handlers'
// links to the recording engine. The shell's start calls these once; tests
// build their own dispatchers and steps instead.
#pragma once

#include <memory>

#include "commands/dispatcher.h"
#include "app/handlers.h"
#include "app/setup.h"
#include "vault_key/vault_key_store.h"

namespace quorvel {

// What only the shell layer can build (it lives in Qt code).
struct ShellServices {
  // The OS credential store entry of the vault key; null: no credential store.
  std::shared_ptr<vault_key::VaultKeyStore> vault_key_store;
};

// Installs the bodies of every command this build has.
void register_product_commands(commands::Dispatcher& dispatcher, App& app, ShellServices services);

// The setup steps of the product: audio check, stale recovery, database and
// upload queue, the library's start-up sweeps.
SetupSteps product_setup_steps();

// The handlers' view of the process-wide recording engine.
HandlerDeps product_handler_deps();

}  // namespace quorvel
