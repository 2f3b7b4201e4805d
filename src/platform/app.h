// The application handle that commands, handlers and setup receive as `app`:
// the shell, the runtime, the crash reporter and the managed state (only the
// upload queue and the local database's store it works on, registered by setup
// when the database opened).
// Lives from start-up until the process ends. Thread-safe.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/crash_reporter.h"
#include "platform/runtime.h"
#include "platform/shell.h"

namespace quorvel {
namespace upload {
class UploadQueue;
}
namespace store {
class Store;
}

class App {
 public:
  App(Shell& shell, Runtime& runtime, CrashReporter& crash)
      : shell_(shell), runtime_(runtime), crash_(crash) {}

  Shell& shell() { return shell_; }
  Runtime& runtime() { return runtime_; }
  CrashReporter& crash_reporter() { return crash_; }

  // The application data folder (database, secret-store files); "." when the
  // shell cannot resolve it.
  std::filesystem::path data_dir() { return shell_.app_data_dir().value_or(std::filesystem::path(".")); }

  // Managed state `queue`: null until setup registers it (and for good when
  // the database did not open).
  void manage_queue(std::shared_ptr<upload::UploadQueue> queue) {
    std::lock_guard lock(mutex_);
    queue_ = std::move(queue);
  }
  std::shared_ptr<upload::UploadQueue> queue() const {
    std::lock_guard lock(mutex_);
    return queue_;
  }

  // The local database of the managed `queue`; commands that take `queue` get
  // it beside the queue. Null until setup registers it.
  void manage_store(std::shared_ptr<store::Store> store) {
    std::lock_guard lock(mutex_);
    store_ = std::move(store);
  }
  std::shared_ptr<store::Store> store() const {
    std::lock_guard lock(mutex_);
    return store_;
  }

 private:
  Shell& shell_;
  Runtime& runtime_;
  CrashReporter& crash_;
  mutable std::mutex mutex_;
  std::shared_ptr<upload::UploadQueue> queue_;
  std::shared_ptr<store::Store> store_;
};

}  // namespace quorvel
