// The composition root of the desktop application: the recording engine over
// the product's platform parts, the page's command rows with the product's
// dependencies, the real setup steps and the handlers' links to the engine.
// The desktop start calls these once; tests build their own dispatchers and
// steps instead.
#pragma once

#include <memory>
#include <vector>

#include "app/handlers.h"
#include "app/setup.h"
#include "audio/engine_handle.h"
#include "commands/command.h"
#include "vault_key/vault_key_store.h"

namespace quorvel {

// What only the shell layer can build (it lives in Qt code).
struct ShellServices {
  // The OS credential store entry of the vault key; null: no credential store.
  std::shared_ptr<vault_key::VaultKeyStore> vault_key_store;
};

// The recording engine over the product's parts: the recordings folder, real
// clocks, statvfs, logind keep-awake, the capture backend QUORVEL_AUDIO_BACKEND
// selects and the process-wide warnings queue. The engine and the warnings
// report to `crash`, which must outlive the process's audio use. The engine
// itself is made at its first use.
std::shared_ptr<audio::DeferredEngine> product_audio_engine(CrashReporter& crash);

// The page's commands, each with its area's body over the product's services;
// the recording commands drive `engine`.
std::vector<commands::Command> product_commands(App& app, ShellServices services,
                                                std::shared_ptr<audio::DeferredEngine> engine);

// The setup steps of the product: audio check, stale recovery, database and
// upload queue, the library's start-up sweeps.
SetupSteps product_setup_steps();

// The handlers' view of the recording engine `engine`.
HandlerDeps product_handler_deps(std::shared_ptr<audio::DeferredEngine> engine);

}  // namespace quorvel
