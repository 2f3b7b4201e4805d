/*
 * Implements the three waits from the header, each as a flag or counter guarded by its own mutex
 * plus one condition variable. Setters change state under the lock and notify after releasing it.
 * Timed waiters hand their predicate to a QueueWaits, so real or virtual time decides the limit.
 * The real QueueWaits is one shared instance for the whole process.
 */
#include "upload/queue_signals.h"

namespace quorvel::upload {
namespace {

class RealWaits final : public QueueWaits {
 public:
  bool wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::chrono::nanoseconds limit,
            const std::function<bool()>& ready) override {
    return cv.wait_for(lock, limit, ready);
  }
};

}  // namespace

std::shared_ptr<QueueWaits> real_queue_waits() {
  static const auto waits = std::make_shared<RealWaits>();
  return waits;
}

void WakeSignal::notify() {
  {
    std::lock_guard lock(mutex_);
    permit_ = true;
  }
  cv_.notify_one();
}

bool WakeSignal::wait(std::chrono::nanoseconds limit, QueueWaits& waits) {
  std::unique_lock lock(mutex_);
  waits.wait(lock, cv_, limit, [this] { return permit_ || interrupted_; });
  // The wait's own result is ignored and the state is reread under the lock. Interruption wins
  // even when a permit is present, and that permit then stays stored.
  if (interrupted_ || !permit_) return false;
  permit_ = false;
  return true;
}

void WakeSignal::interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  cv_.notify_all();
}

bool WakeSignal::has_permit() const {
  std::lock_guard lock(mutex_);
  return permit_;
}

TokenNotify::Ticket TokenNotify::subscribe() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

void TokenNotify::notify_all() {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
  }
  cv_.notify_all();
}

bool TokenNotify::wait(Ticket ticket, std::chrono::nanoseconds limit, QueueWaits& waits) {
  std::unique_lock lock(mutex_);
  waits.wait(lock, cv_, limit, [&] { return generation_ != ticket || interrupted_; });
  // Any number of notifications after the ticket make the generation differ, so one wake covers
  // them all. Interruption returns false regardless.
  return generation_ != ticket && !interrupted_;
}

void TokenNotify::interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  cv_.notify_all();
}

void StopSignal::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  cv_.notify_all();
}

bool StopSignal::stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

bool StopSignal::pause(std::chrono::nanoseconds limit, QueueWaits& waits) {
  std::unique_lock lock(mutex_);
  // QueueWaits answers true when stopped_ held, so the negation is true only when the full limit
  // passed with no stop.
  return !waits.wait(lock, cv_, limit, [this] { return stopped_; });
}

void StopSignal::mark_finished() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  cv_.notify_all();
}

void StopSignal::wait_finished() {
  std::unique_lock lock(mutex_);
  // Unlike the other waits, this one has no limit and does not go through QueueWaits.
  cv_.wait(lock, [this] { return finished_; });
}

}  // namespace quorvel::upload
