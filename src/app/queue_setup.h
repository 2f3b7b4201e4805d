// The upload queue's part of start-up: setup's injected steps that open and
// migrate upload_queue.db, build the UploadQueue on it, start its processor,
// and run the library's two start-up sweeps over the queue's store.
// Called on the UI thread while setup runs.
#pragma once

#include <functional>

#include "app/setup.h"
#include "upload/queue.h"

namespace quorvel::upload {

struct QueueSetupOptions {
  // What each new queue is built with (the product's defaults when empty).
  std::function<QueueDeps()> make_deps;
  // The database's clock (null: the system clock).
  std::shared_ptr<const WallClock> db_clock;
};

// Fills open_upload_queue and spawn_upload_processor of `steps`, and the
// library's two start-up sweeps when `steps` has none yet; the other steps
// stay as they are.
void add_upload_queue_steps(SetupSteps& steps, QueueSetupOptions options = {});

// A SetupSteps holding only the upload queue's steps.
SetupSteps upload_queue_setup_steps(QueueSetupOptions options = {});

}  // namespace quorvel::upload
