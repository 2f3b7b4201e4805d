// WallClock: the current calendar time (UTC), passed into whatever writes or
// compares times so tests can set and advance it by hand. SystemWallClock
// reads the system clock; ManualWallClock is the test double. Both may be
// called from any thread.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

namespace quorvel {

using WallTime = std::chrono::sys_time<std::chrono::nanoseconds>;

class WallClock {
 public:
  virtual ~WallClock() = default;
  // The current time, UTC, to the nanosecond where the system has it.
  virtual WallTime now() const = 0;
};

class SystemWallClock final : public WallClock {
 public:
  WallTime now() const override {
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
  }
};

// The process's system clock, shared (it has no state).
inline std::shared_ptr<const WallClock> system_wall_clock() {
  static const auto clock = std::make_shared<const SystemWallClock>();
  return clock;
}

// A clock that stands still until the test sets or advances it.
class ManualWallClock final : public WallClock {
 public:
  explicit ManualWallClock(WallTime start = WallTime{}) : now_(start) {}

  WallTime now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void set(WallTime t) {
    std::lock_guard lock(mutex_);
    now_ = t;
  }
  void advance(std::chrono::nanoseconds d) {
    std::lock_guard lock(mutex_);
    now_ += d;
  }

 private:
  mutable std::mutex mutex_;
  WallTime now_;  // guarded by mutex_
};

}  // namespace quorvel
