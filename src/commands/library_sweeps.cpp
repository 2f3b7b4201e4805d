// Setup's sweeps over the queue's database (kept apart from the bodies so
// those link and test without the queue).
#include "commands/library.h"
#include "library/retention.h"
#include "upload/queue_db.h"

namespace quorvel::commands {

void run_startup_retention_sweep(upload::UploadQueue& queue) {
  if (auto db = upload::queue_db(queue)) (void)library::apply_local_retention(*db);
}

void run_startup_orphan_sweep(upload::UploadQueue& queue) {
  if (auto db = upload::queue_db(queue)) (void)library::sweep_orphan_recordings(*db);
}

}  // namespace quorvel::commands
