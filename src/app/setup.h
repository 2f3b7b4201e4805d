// The one-time start-up step the shell runs on the UI thread once its windows
// exist and before any command is answered: logger, application menu, tray,
// audio check, stale-recovery sweep, upload database and queue with its
// processor, the library's start-up sweeps, the `queue` state, deep links.
// The subsystems' own steps are injected (SetupSteps), so this module only
// knows their order and what a failure of each means.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "upload/upload_error.h"

namespace quorvel {
class App;
namespace upload {
class UploadQueue;
}

// Recovery data older than this (7 days) is removed at start.
inline constexpr std::chrono::seconds kStaleRecoveryAge{604800};

using QueuePtr = std::shared_ptr<upload::UploadQueue>;

// The subsystems' start-up steps. An empty function is a step this build does
// not have: it is skipped (no upload queue at all when open_upload_queue is
// empty), except register_queue, which defaults to App::manage_queue.
struct SetupSteps {
  // Checks the audio system; an error text is logged, reported, and start-up goes on.
  std::function<Status<>()> init_audio_system;
  // Removes recovery data older than the age given; its outcome is not examined.
  std::function<void(std::chrono::seconds max_age)> cleanup_stale_recovery;
  // open_upload_db(path), then UploadQueue::new(db, app): the shared queue, or
  // the database's error (then there is no queue, no processor, no sweeps).
  std::function<Result<QueuePtr, upload::UploadError>(App& app, const std::filesystem::path& db_path)>
      open_upload_queue;
  // Starts the background processor with its own reference; never fails.
  std::function<void(const QueuePtr& queue)> spawn_upload_processor;
  // The library's start-up sweeps over the queue's database; results not examined.
  std::function<void(upload::UploadQueue& queue)> apply_local_retention;
  std::function<void(upload::UploadQueue& queue)> sweep_orphan_recordings;
  // Makes the queue the managed state `queue`.
  std::function<void(App& app, QueuePtr queue)> register_queue;
  // The configuration's deep-link schemes.
  std::vector<std::string> deep_link_schemes{"quorvel"};
};

// Runs setup. Fails only when the application menu cannot be installed; the
// error is the shell's text. A missing tray host is logged as a Warning and
// start-up continues without a tray.
Status<> run_setup(App& app, const SetupSteps& steps);

// "Failed to setup app: error encountered during setup hook: {error}"
std::string setup_failure_message(std::string_view error);

}  // namespace quorvel
