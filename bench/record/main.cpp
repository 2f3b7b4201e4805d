// bench_record [minutes=60] [--stop]: a synthetic recording (microphone and
// system audio) run on a hand-moved clock, so an hour takes about a minute.
// Prints the CPU time per recorded second and the peak RSS after the first
// minute and at the end (goal: within 8 MiB of each other). With --stop the
// recording is also encoded; otherwise it is cancelled.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "audio/engine_handle.h"
#include "audio/manual_clock.h"
#include "platform/audio/synthetic_backend.h"

namespace fs = std::filesystem;
using namespace quorvel;
using namespace quorvel::audio;
using namespace std::chrono_literals;

namespace {
double cpu_s() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
long peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}
}  // namespace

int main(int argc, char** argv) {
  long minutes = 60;
  bool stop = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stop") == 0)
      stop = true;
    else
      minutes = std::atol(argv[i]);
  }
  const fs::path dir = fs::temp_directory_path() / ("quorvel-bench-record-" + std::to_string(::getpid()));
  // The ManualClock is both clock and sleeper, so recorded time advances only through run_for.
  auto clock = std::make_shared<ManualClock>();
  EngineDeps deps;
  deps.storage_dir = dir;
  deps.clock = clock;
  deps.sleeper = clock;
  deps.backend = std::make_shared<SyntheticAudioBackend>(clock, default_synthetic_script());
  deps.keep_awake = std::make_shared<RecordingSleepInhibitor>();
  AudioWarnings warnings;
  deps.warnings = &warnings;
  auto handle = EngineHandle::create(std::move(deps));
  AudioEngine& engine = handle->engine();

  std::printf("bench_record: %ld minute(s), chunks in %s\n", minutes, dir.c_str());
  {
    // start must run under the engine lock.
    std::unique_lock lock(handle->lock());
    if (!engine.start({AudioSource::Microphone, AudioSource::System}, std::string("bench")).ok()) return 1;
  }
  // Requires three waiting sleepers before moving time, so the first advance is not missed by an
  // engine thread.
  if (!clock->wait_for_sleepers(3)) return 1;
  // CPU is measured from here, after start, so it covers recording only.
  const double c0 = cpu_s();
  long rss_1min = 0;
  for (long m = 1; m <= minutes; ++m) {
    // Each iteration advances one recorded minute. The peak after minute 1 is the reference for
    // the end-of-run peak.
    if (!clock->run_for(60s, 20ms, 3)) {
      std::fprintf(stderr, "engine threads stopped answering\n");
      return 1;
    }
    if (m == 1) rss_1min = peak_rss_kib();
  }
  const double cpu = cpu_s() - c0;
  const long rss_end = peak_rss_kib();
  // For 60 minutes, 3600 recorded seconds and 36 s of CPU give 10 ms per second, 100x faster than
  // real time.
  std::printf("cpu per recorded second: %.3f ms (%.1fx faster than real time in cpu)\n",
              1000.0 * cpu / double(minutes * 60), double(minutes * 60) / cpu);
  std::printf(
      "peak RSS: %ld KiB after 1 minute, %ld KiB after %ld minutes (difference %.2f MiB, goal <= 8)\n",
      rss_1min, rss_end, minutes, double(rss_end - rss_1min) / 1024.0);
  {
    std::unique_lock lock(handle->lock());
    if (stop) {
      const double s0 = cpu_s();
      auto result = engine.stop();
      if (!result) {
        std::fprintf(stderr, "stop failed: %s\n", result.error().display().c_str());
      } else {
        std::printf("stop: %.2f s cpu, %llu bytes, %u s\n", cpu_s() - s0,
                    static_cast<unsigned long long>(result->metadata.file_size_bytes),
                    result->metadata.duration);
      }
    }
    // cancel runs whether or not stop was requested.
    engine.cancel();
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
