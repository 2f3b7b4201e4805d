// The Mixer: one growable sample buffer per source ("microphone", "system"),
// filled by the sample callbacks on the capture threads and emptied by the
// engine worker's mix_sources every tick. The engine owns one SharedMixer;
// the worker and every capture callback hold shared references to it. All
// samples are 48 kHz interleaved stereo f32.
//
// Sources deliver in bursts (a capture reads what its device holds every
// 10 ms), so at a tick one of them may be empty only for the moment. A tick
// therefore waits for a lagging source while the others hold at most the
// jitter allowance (100 ms) more than it; beyond that the lagging source is
// mixed as silence (a source that is really gone, or late beyond the
// allowance, whose late samples are then dropped so the sources stay aligned).
// A source that has not delivered yet since it was registered or restarted is
// not waited for (a device that never opens holds nothing back).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/engine_env.h"

namespace quorvel::audio {

inline constexpr float MICROPHONE_GAIN = 4.0f;
inline constexpr float LIMITER_KNEE = 0.9f;
inline constexpr float SYSTEM_SIGNAL_THRESHOLD = 0.0001f;
inline constexpr const char* MICROPHONE_KEY = "microphone";
inline constexpr const char* SYSTEM_KEY = "system";
// MIX_JITTER_ALLOWANCE_SAMPLES (how far the others may run ahead of a lagging
// source) is declared with the engine's limits in platform/audio/engine_env.h.

struct SourceBuffer {
  std::vector<float> samples;
  bool delivered = false;  // delivered since it was registered or restarted
  std::size_t padded = 0;  // silence mixed in for it since it last held samples
};

struct Mixer {
  std::map<std::string, SourceBuffer> sources;
  std::vector<float> out;  // scratch for building each block
  std::size_t jitter_allowance = MIX_JITTER_ALLOWANCE_SAMPLES;
};

// The engine's Mixer behind its lock (only ever taken exclusively: for one
// append or one mix).
struct SharedMixer {
  std::mutex lock;
  Mixer mixer;  // guarded by lock
};

// The soft limiter: identity up to the knee, then a tanh curve towards 1.0.
float soft_limit(float x);

// Registers an empty buffer under `key` (one there is replaced, its samples
// dropped). Call with the mixer's lock held, as for every function below.
void register_source(Mixer& mixer, const std::string& key);
// A new capture of `key` begins: its buffer keeps its samples, and the others
// are not held back for it until the new stream delivers.
void restart_source(Mixer& mixer, const std::string& key);
// Appends a packet to the buffer of `key` when it exists (else drops it).
void append_samples(Mixer& mixer, const std::string& key, std::span<const float> packet);

// One tick's block: the sources added (the microphone with its gain) and
// limited, as far as the jitter rule allows; what was mixed is removed.
// Empty: nothing to mix yet.
std::vector<float> mix_sources(Mixer& mixer);
// Everything the buffers hold, the shorter ones ending in silence (after the
// captures stopped: nothing more is coming).
std::vector<float> flush_sources(Mixer& mixer);

// What a capture thread hands each packet to.
using CaptureCallback = std::function<void(std::span<const float> packet)>;

// Appends each packet to the "microphone" buffer while it exists, else drops it.
CaptureCallback microphone_sample_callback(std::shared_ptr<SharedMixer> mixer);
// Sets `signal_seen` at the first sample above the threshold, then appends the
// packet to the "system" buffer while it exists.
CaptureCallback system_sample_callback(std::shared_ptr<SharedMixer> mixer,
                                       std::shared_ptr<std::atomic<bool>> signal_seen);

}  // namespace quorvel::audio
