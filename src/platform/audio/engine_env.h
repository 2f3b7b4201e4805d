// What the recording engine needs of the world, passed in at construction so
// tests and benchmarks can run it faster than real time: the clocks, a
// sleeper that stopping threads can interrupt, the free-space probe and the
// size limits. The System* implementations are the product's. Thread-safe.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

namespace quorvel::audio {

// 100 ms of 48 kHz stereo: how far the mixer lets the others run ahead of a
// lagging source.
inline constexpr std::size_t MIX_JITTER_ALLOWANCE_SAMPLES = 9600;

using MonoTime = std::chrono::steady_clock::time_point;

class EngineClock {
 public:
  virtual ~EngineClock() = default;
  virtual MonoTime now() = 0;              // monotonic
  virtual std::int64_t unix_millis() = 0;  // wall clock, UTC
  std::int64_t unix_seconds() {
    const auto ms = unix_millis();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  }
};

// Sleeps of the engine's threads. A sleep ends early once `keep_running` is
// false and wake_all() was called (stop clears the flag, then wakes).
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleep_for(std::chrono::nanoseconds d, const std::atomic<bool>& keep_running) = 0;
  virtual void wake_all() = 0;
};

// Bytes available to this user on the volume holding `path` (canonical), or
// nothing when that cannot be told (the check is then skipped).
class FreeSpaceProbe {
 public:
  virtual ~FreeSpaceProbe() = default;
  virtual std::optional<std::uint64_t> available_bytes(const std::filesystem::path& path) = 0;
};

struct EngineLimits {
  std::uint64_t min_free_bytes = 2147483648ull;   // start refuses below this (2 GiB)
  std::uint64_t max_output_bytes = 209715200ull;  // largest file stop writes (200 MiB)
  // How far (in samples, 48 kHz stereo) the mixer lets sources run ahead of a
  // lagging one before it mixes that one as silence: 100 ms. Benchmarks set 0
  // to compare with mixing at once.
  std::size_t mix_jitter_allowance_samples = MIX_JITTER_ALLOWANCE_SAMPLES;
};

class SystemClock final : public EngineClock {
 public:
  MonoTime now() override { return std::chrono::steady_clock::now(); }
  std::int64_t unix_millis() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

class SystemSleeper final : public Sleeper {
 public:
  void sleep_for(std::chrono::nanoseconds d, const std::atomic<bool>& keep_running) override {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, d, [&] { return !keep_running.load(); });
  }
  void wake_all() override {
    { std::lock_guard lock(mutex_); }
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
};

// The file system seam's free space of the folder itself: on this platform
// the volume is the file system that holds it, so no mount table is needed.
class StatvfsFreeSpace final : public FreeSpaceProbe {
 public:
  std::optional<std::uint64_t> available_bytes(const std::filesystem::path& path) override;
};

}  // namespace quorvel::audio
