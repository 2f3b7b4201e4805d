// A scripted audio backend: endpoints that produce tones or silence in a
// chosen mix format, paced by the engine's clock, and that can be absent,
// fail to open, fail while running or change their device name. Used by the
// tests and benchmarks, and by the whole application when
// QUORVEL_AUDIO_BACKEND=synthetic (so it records on machines without sound).
// Thread-safe: the script may be changed while streams run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/engine_env.h"

namespace quorvel::audio {

// From `from_seconds` (since the backend was built) on, a sine of `frequency`
// at `amplitude` (0: silence), until the next segment.
struct SyntheticSegment {
  double from_seconds = 0;
  double frequency = 440;
  float amplitude = 0.2f;
};

// From `at_seconds` (since the backend was built) for `seconds`, the stream
// hands out nothing; afterwards what was held back comes at once (the
// delivery jitter of a real sound server).
struct SyntheticStall {
  double at_seconds = 0;
  double seconds = 0;
};

struct SyntheticEndpoint {
  bool present = true;
  std::optional<AudioError> open_error;      // open_default fails with this
  std::optional<AudioError> start_error;     // CaptureStream::start fails with this
  std::optional<double> fail_after_seconds;  // a fatal read error once the stream ran this long
  MixFormat format;
  std::vector<SyntheticSegment> timeline = std::vector<SyntheticSegment>(1);
  std::uint32_t packet_frames = 480;  // 10 ms at 48 kHz
  std::vector<SyntheticStall> stalls;
  std::string device_name = "Synthetic device";
  // When set, a recorded sound (one channel, at the format's rate) played
  // from each stream's start and over again, in place of the timeline.
  std::shared_ptr<const std::vector<float>> sound;
};

struct SyntheticScript {
  SyntheticEndpoint microphone;
  SyntheticEndpoint system;
};

// The script the application runs with: a 440 Hz microphone (mono, 16-bit)
// and 660 Hz system audio (stereo float), both at 48 kHz.
SyntheticScript default_synthetic_script();

// The microphone plays `sound` (one channel at `sample_rate`, 16-bit) and the
// system output is silent, so the sound is heard alone, as a voice in a quiet room.
void play_on_microphone(SyntheticScript& script, std::vector<float> sound, std::uint32_t sample_rate);

class SyntheticAudioBackend final : public AudioBackend {
 public:
  SyntheticAudioBackend(std::shared_ptr<EngineClock> clock, SyntheticScript script);

  Result<std::unique_ptr<CaptureStream>, AudioError> open_default(EndpointFlow flow) override;
  std::optional<std::string> default_input_device_name() override;
  bool available() override { return true; }
  std::string name() const override { return "synthetic"; }

  // Changes one endpoint's script (affects streams opened later, and the
  // device name / presence at once).
  void update(EndpointFlow flow, const std::function<void(SyntheticEndpoint&)>& change);
  int opened(EndpointFlow flow) const;  // successful opens so far
  // Waits until `count` successful opens of the flow happened; false on timeout.
  bool wait_opened(EndpointFlow flow, int count, std::chrono::milliseconds timeout) const;

 private:
  class Stream;
  std::shared_ptr<EngineClock> clock_;
  MonoTime origin_;
  mutable std::mutex mutex_;
  mutable std::condition_variable opened_cv_;
  SyntheticScript script_;
  int opened_[2] = {0, 0};
};

}  // namespace quorvel::audio
