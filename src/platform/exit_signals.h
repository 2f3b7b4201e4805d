// Termination signals as a normal exit: SIGTERM, SIGINT and SIGHUP are
// blocked and received on a thread of this watcher, which calls `on_signal`
// there; the shell's handler then ends the event loop the ordinary way, so
// the exit hooks run (a live recording is kept for recovery, "app exit").
// Build it in main before any other thread starts: threads inherit the mask.
#pragma once

#include <functional>
#include <thread>

namespace quorvel {

class ExitSignalWatcher {
 public:
  explicit ExitSignalWatcher(std::function<void(int signal)> on_signal);
  ~ExitSignalWatcher();  // stops and joins the watching thread
  ExitSignalWatcher(const ExitSignalWatcher&) = delete;
  ExitSignalWatcher& operator=(const ExitSignalWatcher&) = delete;

  bool ok() const { return signal_fd_ >= 0; }  // false: the signals keep their default action

 private:
  int signal_fd_ = -1;
  int stop_fd_ = -1;
  std::thread thread_;
};

}  // namespace quorvel
