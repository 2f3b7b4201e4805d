// A clock moved by hand, for tests and benchmarks. The engine's threads sleep
// on it; advance() moves time and wakes the due sleepers in order (earliest
// deadline first, and among equal deadlines the shorter sleeps first, so a
// capture's 10 ms poll runs before the worker's 20 ms tick), each group
// running until it sleeps again or ends before the next is woken. Runs are
// thus repeatable, with no real sleeps. Thread-safe; a thread sleeps on one
// ManualClock only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>

#include "platform/audio/engine_env.h"

namespace quorvel::audio {

class ManualClock final : public EngineClock, public Sleeper {
 public:
  explicit ManualClock(std::int64_t unix_ms = 1'700'000'000'000) : unix_ms_(unix_ms) {}

  MonoTime now() override {
    std::lock_guard lock(mutex_);
    return mono_;
  }
  std::int64_t unix_millis() override {
    std::lock_guard lock(mutex_);
    return unix_ms_;
  }

  void sleep_for(std::chrono::nanoseconds d, const std::atomic<bool>& keep_running) override {
    ThreadMark& mark = thread_mark();
    std::unique_lock lock(mutex_);
    if (mark.clock != this) {
      mark.clock = this;
      mark.awake = false;
    }
    if (mark.awake) {
      mark.awake = false;
      --awake_;
    }
    auto entry = entries_.insert(entries_.end(), Entry{mono_ + d, d, false});
    changed_.notify_all();
    time_cv_.wait(lock, [&] { return entry->released || !keep_running.load(); });
    entries_.erase(entry);
    mark.awake = true;
    ++awake_;
    changed_.notify_all();
  }
  void wake_all() override {
    { std::lock_guard lock(mutex_); }
    time_cv_.notify_all();
  }

  // Moves time by `d` and runs every sleeper that becomes due, in order.
  void advance(std::chrono::nanoseconds d) {
    std::unique_lock lock(mutex_);
    mono_ += d;
    unix_ms_ += std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    for (;;) {
      Entry* first = nullptr;
      for (auto& e : entries_) {
        if (e.released || e.deadline > mono_) continue;
        if (!first || e.deadline < first->deadline ||
            (e.deadline == first->deadline && e.duration < first->duration))
          first = &e;
      }
      if (!first) break;
      const MonoTime deadline = first->deadline;
      const auto duration = first->duration;
      for (auto& e : entries_) {
        if (!e.released && e.deadline == deadline && e.duration == duration) e.released = true;
      }
      time_cv_.notify_all();
      // Until every released thread woke and is asleep again or gone.
      changed_.wait(lock, [&] {
        for (auto& e : entries_)
          if (e.released) return false;
        return awake_ == 0;
      });
    }
  }
  // Moves only the wall clock (a clock change; the monotonic clock is unaffected).
  void set_unix_millis(std::int64_t ms) {
    std::lock_guard lock(mutex_);
    unix_ms_ = ms;
  }

  // Waits until `count` threads are asleep and none is awake (e.g. the
  // threads of a start have all reached their first sleep).
  bool wait_for_sleepers(int count, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout,
                             [&] { return static_cast<int>(entries_.size()) == count && awake_ == 0; });
  }
  int sleepers() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(entries_.size());
  }

  // Advances in steps of `step`; `threads` sleepers are expected throughout.
  bool run_for(std::chrono::nanoseconds total, std::chrono::nanoseconds step, int threads) {
    for (std::chrono::nanoseconds done{0}; done < total; done += step) {
      advance(std::min(step, total - done));
      if (!wait_for_sleepers(threads)) return false;
    }
    return true;
  }

 private:
  struct Entry {
    MonoTime deadline;
    std::chrono::nanoseconds duration;
    bool released;
  };
  // Which clock a thread last slept on and whether it is awake now; a thread
  // that ends while awake stops counting as awake.
  struct ThreadMark {
    ManualClock* clock = nullptr;
    bool awake = false;
    ~ThreadMark() {
      if (clock && awake) clock->thread_ended();
    }
  };
  static ThreadMark& thread_mark() {
    thread_local ThreadMark mark;
    return mark;
  }
  void thread_ended() {
    std::lock_guard lock(mutex_);
    --awake_;
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable time_cv_;
  std::condition_variable changed_;
  MonoTime mono_{std::chrono::hours(1)};
  std::int64_t unix_ms_;
  std::list<Entry> entries_;  // one per sleeping thread
  int awake_ = 0;             // threads that slept here before and are awake now
};

}  // namespace quorvel::audio
