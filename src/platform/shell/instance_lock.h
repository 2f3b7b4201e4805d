// The lock that decides which start of the application is the running
// instance: an exclusive flock() on a lock file in the per-user folder, taken
// before anything listens and held until release() or the process ends (the
// kernel drops it with the process, so a crash leaves no stale lock). No Qt;
// one owner thread.
#pragma once

#include <filesystem>

#include "base/result.h"

namespace quorvel::shell {

class InstanceLock {
 public:
  InstanceLock() = default;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock() { release(); }

  // True: this process now holds the lock. False: another process holds it.
  // An error when the file cannot be opened (never a link) or locked.
  Result<bool> try_acquire(const std::filesystem::path& file);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace quorvel::shell
