// The waits of the upload processor: the wake-up signal (notify-one, at most
// one stored permit), the token notification (notify-all, no stored permit:
// only waiters registered before it are woken) and the stop signal with its
// interruptible pause. How long a wait really takes is decided by QueueWaits,
// which tests replace with virtual time. Every method is thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace quorvel::upload {

// How a wait passes its time limit: the real one waits on the condition
// variable; a test's may advance a hand-driven clock instead.
class QueueWaits {
 public:
  virtual ~QueueWaits() = default;
  // Waits on `cv` (with `lock` held) until `ready()` holds or `limit` has
  // passed; returns ready().
  virtual bool wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                    std::chrono::nanoseconds limit, const std::function<bool()>& ready) = 0;
};

// Waits in real time (the product's).
std::shared_ptr<QueueWaits> real_queue_waits();

// Notify-one with one stored permit: a notification given while nobody waits
// makes the next wait return at once; several collapse into one.
class WakeSignal {
 public:
  void notify();
  // True when a permit was taken; false after `limit` or once interrupted.
  bool wait(std::chrono::nanoseconds limit, QueueWaits& waits);
  // Ends every wait, now and later.
  void interrupt();
  bool has_permit() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool permit_ = false;       // guarded by mutex_
  bool interrupted_ = false;  // guarded by mutex_
};

// Notify-all without a stored permit. A waiter registers first (subscribe)
// and then waits with its ticket, so a notification between the two is kept.
class TokenNotify {
 public:
  using Ticket = std::uint64_t;
  Ticket subscribe() const;
  void notify_all();
  // True when a notification came after `ticket` was taken; false after
  // `limit` or once interrupted.
  bool wait(Ticket ticket, std::chrono::nanoseconds limit, QueueWaits& waits);
  void interrupt();

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::uint64_t generation_ = 0;  // guarded by mutex_
  bool interrupted_ = false;      // guarded by mutex_
};

// The processor's stop flag: set once, never cleared; pauses end early on it.
class StopSignal {
 public:
  void stop();
  bool stopped() const;
  // Sleeps `limit` unless stopped first; true when it ran its full length.
  bool pause(std::chrono::nanoseconds limit, QueueWaits& waits);
  // Marks the processor task as returned and wakes wait_finished().
  void mark_finished();
  // Waits until mark_finished() was called (tests' shutdown).
  void wait_finished();

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool stopped_ = false;   // guarded by mutex_
  bool finished_ = false;  // guarded by mutex_
};

}  // namespace quorvel::upload
