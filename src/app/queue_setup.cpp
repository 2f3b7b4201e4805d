/*
 * Supplies the upload queue's setup steps as lambdas. The open step keeps its own copy of the
 * options, so each run builds its database and queue from them.
 */
#include "app/queue_setup.h"

#include "commands/library.h"
#include "library/retention.h"
#include "platform/app.h"

namespace quorvel::upload {

void add_upload_queue_steps(SetupSteps& steps, QueueSetupOptions options) {
  steps.open_upload_queue = [options](App& app,
                                      const std::filesystem::path& db_path) -> Result<QueuePtr, UploadError> {
    auto clock = options.db_clock ? options.db_clock : system_wall_clock();
    auto db = store::open_upload_db(db_path, clock);
    if (!db) return Err(db.error());
    // An empty make_deps gives default QueueDeps; a missing retention hook is then filled in using
    // the deps' clock, or the system clock when that is unset.
    QueueDeps deps = options.make_deps ? options.make_deps() : QueueDeps{};
    if (!deps.apply_local_retention) {
      deps.apply_local_retention = [clock = deps.clock ? deps.clock : system_wall_clock()](store::Store& d) {
        (void)library::apply_local_retention(d, *clock);
      };
    }
    // The library commands get the store beside the queue (App::manage_store).
    app.manage_store(*db);
    return std::make_shared<UploadQueue>(app, std::move(db).value(), std::move(deps));
  };
  steps.spawn_upload_processor = [](const QueuePtr& queue) { spawn_upload_processor(queue); };
  // The sweeps are set only when absent, so steps the caller has already filled in are kept.
  if (!steps.apply_local_retention) {
    steps.apply_local_retention = [](UploadQueue& queue) { commands::run_startup_retention_sweep(queue.db); };
  }
  if (!steps.sweep_orphan_recordings) {
    steps.sweep_orphan_recordings = [](UploadQueue& queue) { commands::run_startup_orphan_sweep(queue.db); };
  }
}

SetupSteps upload_queue_setup_steps(QueueSetupOptions options) {
  SetupSteps steps;
  add_upload_queue_steps(steps, std::move(options));
  return steps;
}

}  // namespace quorvel::upload
