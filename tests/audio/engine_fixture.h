// A recording engine on a hand-moved clock, a scripted audio backend, a temp
// recordings folder and recording fakes for keep-awake, free space and crash
// reports. Time only moves when the test moves it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine_handle.h"
#include "audio/manual_clock.h"
#include "platform/audio/synthetic_backend.h"
#include "support/temp_dir.h"

namespace quorvel::audio::testing_engine {

using namespace std::chrono_literals;

struct FakeFreeSpace : FreeSpaceProbe {
  std::atomic<std::uint64_t> bytes{1ull << 40};
  std::optional<std::uint64_t> available_bytes(const std::filesystem::path&) override { return bytes.load(); }
};

struct RecordingCrash : CrashReporter {
  std::mutex mutex;
  std::vector<std::string> messages;
  void capture_message(CrashLevel, std::string_view m) override {
    std::lock_guard lock(mutex);
    messages.emplace_back(m);
  }
  void add_breadcrumb(std::string_view, std::string_view) override {}
};

// Two tones: the microphone at 440 Hz (mono 16-bit), the system at 660 Hz (stereo float).
inline SyntheticScript two_tone_script() {
  SyntheticScript s;
  s.microphone.format = {48000, 1, 16};
  s.microphone.timeline = {{0, 440, 0.05f}};
  s.microphone.device_name = "Mic A";
  s.system.format = {48000, 2, 32};
  s.system.timeline = {{0, 660, 0.2f}};
  return s;
}

// Holds the engine lock exclusively on a thread of its own (as a stop that is
// encoding does) until released.
class ExclusiveHolder {
 public:
  explicit ExclusiveHolder(std::shared_mutex& lock)
      : thread_([&] {
          std::unique_lock held(lock);
          held_.set_value();
          release_.get_future().wait();
        }) {
    held_.get_future().wait();
  }
  ~ExclusiveHolder() { release(); }
  void release() {
    if (!thread_.joinable()) return;
    release_.set_value();
    thread_.join();
  }

 private:
  std::promise<void> held_, release_;
  std::thread thread_;
};

class EngineTest : public ::testing::Test {
 protected:
  void make(SyntheticScript script = two_tone_script(), EngineLimits limits = {}) {
    clock = std::make_shared<ManualClock>();
    backend = std::make_shared<SyntheticAudioBackend>(clock, std::move(script));
    EngineDeps deps;
    deps.storage_dir = storage.empty() ? dir.path() / "recordings" : storage;
    deps.clock = clock;
    deps.sleeper = clock;
    deps.free_space = space;
    deps.keep_awake = awake;
    deps.crash = crash;
    deps.backend = backend;
    deps.warnings = &warnings;
    deps.limits = limits;
    handle = EngineHandle::create(std::move(deps));
  }
  void SetUp() override { make(); }
  void TearDown() override {
    if (handle) {
      std::unique_lock lock(handle->lock());
      engine().cancel();
    }
  }

  AudioEngine& engine() { return handle->engine(); }
  std::filesystem::path folder() const { return storage.empty() ? dir.path() / "recordings" : storage; }

  // Starts and waits until the worker and `captures` capture threads sleep.
  void start(std::vector<AudioSource> sources, int captures,
             std::optional<std::string> project = std::nullopt) {
    ASSERT_TRUE(engine().start(sources, std::move(project)).ok());
    ASSERT_TRUE(clock->wait_for_sleepers(1 + captures));
  }
  // Lets `d` pass in 20 ms steps with `threads` engine threads running.
  void run(std::chrono::nanoseconds d, int threads) { ASSERT_TRUE(clock->run_for(d, 20ms, threads)); }

  std::vector<std::string> files(std::string_view prefix) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(folder(), ec)) {
      auto n = e.path().filename().string();
      if (n.starts_with(prefix)) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  quorvel::testing::TempDir dir;
  std::filesystem::path storage;  // empty: dir/recordings
  std::shared_ptr<ManualClock> clock;
  std::shared_ptr<SyntheticAudioBackend> backend;
  std::shared_ptr<FakeFreeSpace> space = std::make_shared<FakeFreeSpace>();
  std::shared_ptr<RecordingSleepInhibitor> awake = std::make_shared<RecordingSleepInhibitor>();
  std::shared_ptr<RecordingCrash> crash = std::make_shared<RecordingCrash>();
  AudioWarnings warnings;
  std::shared_ptr<EngineHandle> handle;
};

}  // namespace quorvel::audio::testing_engine
