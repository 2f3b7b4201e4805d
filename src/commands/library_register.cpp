// Installs the library's bodies into the dispatcher, and setup's sweeps over
// the queue (kept apart from the bodies so those link and test without the
// dispatcher and the queue).
#include "commands/library.h"
#include "commands/dispatcher.h"
#include "library/retention.h"
#include "upload/queue_db.h"

namespace quorvel::commands {

void register_library_commands(Dispatcher& dispatcher, LibraryCommandDeps deps) {
  for (auto& [name, body] : library_command_bodies(std::move(deps))) dispatcher.set_body(name, std::move(body));
}

void run_startup_retention_sweep(upload::UploadQueue& queue) {
  if (auto db = upload::queue_db(queue)) (void)library::apply_local_retention(*db);
}

void run_startup_orphan_sweep(upload::UploadQueue& queue) {
  if (auto db = upload::queue_db(queue)) (void)library::sweep_orphan_recordings(*db);
}

}  // namespace quorvel::commands
