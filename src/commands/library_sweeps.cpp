// Setup's sweeps over the store (kept apart from the bodies so those link and
// test without the dispatcher).
#include "commands/library.h"
#include "library/retention.h"

namespace quorvel::commands {

void run_startup_retention_sweep(const std::shared_ptr<store::Store>& db) {
  if (db) (void)library::apply_local_retention(*db);
}

void run_startup_orphan_sweep(const std::shared_ptr<store::Store>& db) {
  if (db) (void)library::sweep_orphan_recordings(*db);
}

}  // namespace quorvel::commands
