// Installs the library's bodies into the dispatcher, and setup's sweeps over
// the store (kept apart from the bodies so those link and test without the
// dispatcher).
#include "commands/library.h"
#include "commands/dispatcher.h"
#include "library/retention.h"

namespace quorvel::commands {

void register_library_commands(Dispatcher& dispatcher, LibraryCommandDeps deps) {
  for (auto& [name, body] : library_command_bodies(std::move(deps))) dispatcher.set_body(name, std::move(body));
}

void run_startup_retention_sweep(const std::shared_ptr<store::Store>& db) {
  if (db) (void)library::apply_local_retention(*db);
}

void run_startup_orphan_sweep(const std::shared_ptr<store::Store>& db) {
  if (db) (void)library::sweep_orphan_recordings(*db);
}

}  // namespace quorvel::commands
