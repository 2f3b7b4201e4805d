// The Mixer: one growable sample buffer per source ("microphone", "system"),
// filled by the sample callbacks on the capture threads and emptied by the
// engine worker's mix_sources every tick. The engine owns one SharedMixer;
// the worker and every capture callback hold shared references to it. All
// samples are 48 kHz interleaved stereo f32.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace quorvel::audio {

inline constexpr float MICROPHONE_GAIN = 4.0f;
inline constexpr float LIMITER_KNEE = 0.9f;
inline constexpr float SYSTEM_SIGNAL_THRESHOLD = 0.0001f;
inline constexpr const char* MICROPHONE_KEY = "microphone";
inline constexpr const char* SYSTEM_KEY = "system";

struct Mixer {
  std::map<std::string, std::vector<float>> sources;
  std::vector<float> out;  // scratch for building each block
};

// The engine's Mixer behind its lock (only ever taken exclusively: for one
// append or one mix).
struct SharedMixer {
  std::mutex lock;
  Mixer mixer;  // guarded by lock
};

// The soft limiter: identity up to the knee, then a tanh curve towards 1.0.
float soft_limit(float x);

// Adds the non-empty buffers (the microphone with its gain), limits the sum and
// removes what was mixed. Call with the mixer's lock held. Empty: nothing to mix.
std::vector<float> mix_sources(Mixer& mixer);

// What a capture thread hands each packet to.
using CaptureCallback = std::function<void(std::span<const float> packet)>;

// Appends each packet to the "microphone" buffer while it exists, else drops it.
CaptureCallback microphone_sample_callback(std::shared_ptr<SharedMixer> mixer);
// Sets `signal_seen` at the first sample above the threshold, then appends the
// packet to the "system" buffer while it exists.
CaptureCallback system_sample_callback(std::shared_ptr<SharedMixer> mixer,
                                       std::shared_ptr<std::atomic<bool>> signal_seen);

}  // namespace quorvel::audio
