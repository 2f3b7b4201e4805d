// bench_mix_gaps [minutes=5] [--pulse SECONDS]: gaps per minute in each
// source of a saved recording of two continuous tones, with the mixer's
// jitter allowance and, as the baseline in the same run, with mixing at once
// (no allowance). Synthetic: both sources stall 3 times a minute for 20-60 ms
// (seeded), on a hand-moved clock. --pulse: the PulseAudio server of
// PULSE_SERVER with the sinks of tests/pulse/pulse-env.sh, in real time, both
// engines recording the same sources at once.
#include <pulse/simple.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <thread>

#include "audio/durable_file.h"
#include "audio/engine_handle.h"
#include "audio/manual_clock.h"
#include "ogg_reader.h"
#include "platform/audio/pulse_backend.h"
#include "platform/audio/synthetic_backend.h"
#include "support/tone_gaps.h"

namespace fs = std::filesystem;
using namespace quorvel;
using namespace quorvel::audio;
using namespace std::chrono_literals;

namespace {

// Two distinct frequencies let tone_gaps follow each source separately within the single decoded
// mono track.
constexpr double kMicHz = 500, kSystemHz = 1000;

struct Gaps {
  double microphone = 0, system = 0;  // per minute
};

// Decodes the saved Ogg file to 16 kHz mono and counts gaps in each tone. The rate is gaps × 60 /
// span: 4 gaps over 120 s give 2 per minute. An unreadable file or a zero span gives 0.
Gaps gaps_in(const std::string& path) {
  Gaps g;
  auto bytes = read_whole_file(path);
  if (!bytes) return g;
  std::vector<std::uint8_t> data(bytes->begin(), bytes->end());
  const auto mono = testing_ogg::decode_mono16k(testing_ogg::read_ogg(data));
  auto per_minute = [&](double hz) {
    const auto r = quorvel::testing::tone_gaps(mono, 16000, hz, 0.005);
    const double span = r.to_seconds - r.from_seconds;
    return span > 0 ? 60.0 * static_cast<double>(r.gaps.size()) / span : 0.0;
  };
  g.microphone = per_minute(kMicHz);
  g.system = per_minute(kSystemHz);
  return g;
}

// `warnings` is held by pointer, so it must outlive the returned engine. An allowance of 0 gives
// the mix-at-once baseline.
std::shared_ptr<EngineHandle> engine_for(const fs::path& dir, std::shared_ptr<EngineClock> clock,
                                         std::shared_ptr<Sleeper> sleeper,
                                         std::shared_ptr<AudioBackend> backend, std::size_t allowance,
                                         AudioWarnings& warnings) {
  EngineDeps deps;
  deps.storage_dir = dir;
  deps.clock = std::move(clock);
  deps.sleeper = std::move(sleeper);
  deps.backend = std::move(backend);
  deps.keep_awake = std::make_shared<RecordingSleepInhibitor>();
  deps.warnings = &warnings;
  deps.limits.mix_jitter_allowance_samples = allowance;
  return EngineHandle::create(std::move(deps));
}

// Three stalls per minute, each starting uniformly between 0.5 s and 59.5 s into its minute and
// lasting 20-60 ms. In minute 2 they start between 120.5 s and 179.5 s.
std::vector<SyntheticStall> random_stalls(std::mt19937& rng, long minutes) {
  std::vector<SyntheticStall> stalls;
  std::uniform_real_distribution<double> at(0.5, 59.5), length(0.02, 0.06);
  for (long m = 0; m < minutes; ++m)
    for (int k = 0; k < 3; ++k) stalls.push_back({60.0 * static_cast<double>(m) + at(rng), length(rng)});
  return stalls;
}

Gaps synthetic_run(const fs::path& dir, long minutes, std::size_t allowance) {
  // Microphone stalls are drawn first and system stalls second from one generator. The two sources
  // therefore stall at different times, yet the same way in both runs.
  std::mt19937 rng(20261216);  // the same stalls for both runs
  SyntheticScript script = default_synthetic_script();
  script.microphone.timeline = {{0, kMicHz, 0.05f}};
  script.microphone.stalls = random_stalls(rng, minutes);
  script.system.timeline = {{0, kSystemHz, 0.2f}};
  script.system.stalls = random_stalls(rng, minutes);
  // One ManualClock serves as both clock and sleeper, so engine threads sleep only until the
  // benchmark moves time forward.
  auto clock = std::make_shared<ManualClock>();
  AudioWarnings warnings;
  auto handle = engine_for(dir, clock, clock, std::make_shared<SyntheticAudioBackend>(clock, script),
                           allowance, warnings);
  // The engine lock is held from start to stop.
  std::unique_lock lock(handle->lock());
  if (!handle->engine().start({AudioSource::Microphone, AudioSource::System}, std::nullopt).ok()) return {};
  // Time is advanced only after three sleepers are waiting. A failure here or at start yields zero
  // gaps instead of an error exit.
  if (!clock->wait_for_sleepers(3) || !clock->run_for(std::chrono::minutes(minutes), 20ms, 3)) return {};
  auto result = handle->engine().stop();
  return result ? gaps_in(result->data) : Gaps{};
}

// Plays a sine into a sink for `seconds` (float32le 48 kHz stereo).
void play_tone(const char* sink, double hz, double seconds, float amplitude) {
  // 48 kHz stereo float. The buffer holds 4800 frames, 100 ms per write, with the same sample in
  // both channels.
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
  int err = 0;
  pa_simple* s = pa_simple_new(nullptr, "bench_mix_gaps", PA_STREAM_PLAYBACK, sink, "tone", &spec, nullptr,
                               nullptr, &err);
  if (!s) return;
  std::vector<float> buf(9600);
  // Phase comes from the absolute sample index, so blocks join smoothly. The final block may run
  // up to 4799 frames past the requested length.
  for (std::size_t at = 0; at < static_cast<std::size_t>(seconds * 48000); at += 4800) {
    for (std::size_t i = 0; i < 4800; ++i) {
      buf[2 * i] = buf[2 * i + 1] =
          amplitude *
          static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(at + i) / 48000));
    }
    if (pa_simple_write(s, buf.data(), buf.size() * 4, &err) < 0) break;
  }
  // Drain waits until the server has played everything before the stream is freed.
  pa_simple_drain(s, &err);
  pa_simple_free(s);
}

void print(const char* what, const Gaps& baseline, const Gaps& allowed) {
  std::printf("%s\n", what);
  std::printf("  mixing at once (baseline): microphone %.2f, system %.2f gaps per minute\n",
              baseline.microphone, baseline.system);
  std::printf("  jitter allowance 100 ms:   microphone %.2f, system %.2f gaps per minute\n",
              allowed.microphone, allowed.system);
}

}  // namespace

int main(int argc, char** argv) {
  long minutes = 5;
  double pulse_seconds = 0;
  // "--pulse" consumes the next argument. Any other argument sets the minutes, and the last one
  // wins.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pulse") == 0 && i + 1 < argc)
      pulse_seconds = std::atof(argv[++i]);
    else
      minutes = std::atol(argv[i]);
  }
  const fs::path dir = fs::temp_directory_path() / ("quorvel-bench-gaps-" + std::to_string(::getpid()));
  // Both runs use the same seed and so the same stalls; only the allowance differs.
  const Gaps baseline = synthetic_run(dir / "baseline", minutes, 0);
  const Gaps allowed = synthetic_run(dir / "allowance", minutes, MIX_JITTER_ALLOWANCE_SAMPLES);
  print(
      ("synthetic backend, " + std::to_string(minutes) + " min, 3 stalls of 20-60 ms per source per minute:")
          .c_str(),
      baseline, allowed);

  if (pulse_seconds > 0) {
    auto clock = std::make_shared<SystemClock>();
    auto sleeper = std::make_shared<SystemSleeper>();
    AudioWarnings warnings;
    // One backend feeds both engines, so they capture the same sources at the same time.
    auto pulse = std::make_shared<PulseAudioBackend>();
    auto at_once = engine_for(dir / "pulse-baseline", clock, sleeper, pulse, 0, warnings);
    auto with_allowance =
        engine_for(dir / "pulse-allowance", clock, sleeper, pulse, MIX_JITTER_ALLOWANCE_SAMPLES, warnings);
    // Each engine's lock is held only while it starts, so both record concurrently while the tones
    // play.
    for (auto* h : {&at_once, &with_allowance}) {
      std::unique_lock lock((*h)->lock());
      if (!(*h)->engine().start({AudioSource::Microphone, AudioSource::System}, std::nullopt).ok()) return 1;
    }
    std::this_thread::sleep_for(500ms);  // both streams open before the tones begin
    // The system tone plays on its own thread while the microphone tone plays here, so the two
    // sources overlap.
    std::thread system([&] { play_tone("pv_sink", kSystemHz, pulse_seconds, 0.2f); });
    play_tone("pv_mic_sink", kMicHz, pulse_seconds, 0.05f);
    system.join();
    // g[0] is the mix-at-once engine and g[1] the one with the allowance. A failed stop leaves
    // zeros.
    Gaps g[2];
    int k = 0;
    for (auto* h : {&at_once, &with_allowance}) {
      std::unique_lock lock((*h)->lock());
      auto result = (*h)->engine().stop();
      if (result) g[k] = gaps_in(result->data);
      ++k;
    }
    print(("PulseAudio, " + std::to_string(static_cast<int>(pulse_seconds)) + " s, both engines at once:")
              .c_str(),
          g[0], g[1]);
  }
  // The error_code overload keeps a cleanup failure from throwing.
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
