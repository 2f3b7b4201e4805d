// Helpers of the PulseAudio capture tests: whether the test servers of
// pulse-env.sh are there, sound played into their sinks (tones and
// espeak-ng speech), a counting wrapper around a backend, and the small
// spectral checks the tests make on captured or decoded audio.
#pragma once

#include <pulse/sample.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "platform/audio/audio_backend.h"

namespace quorvel::audio::testing_pulse {

// Why the PulseAudio tests cannot run here, or nothing when the server of
// pulse-env.sh answers at `server` (empty: PULSE_SERVER).
std::optional<std::string> pulse_skip_reason(const std::string& server = {});

// Plays raw samples into a sink of the server on a thread of its own (until
// drained); join() waits for the end and answers the server's error, if any.
class Playback {
 public:
  Playback(std::string server, std::string sink, pa_sample_spec spec, std::vector<std::uint8_t> bytes);
  // A continuous sine (float32le 48 kHz stereo) made as it plays, so a long
  // one takes no memory.
  Playback(std::string server, std::string sink, double hz, double seconds, float amplitude);
  ~Playback();
  Status<> join();

 private:
  // Plays what `next` hands out (false: the end) into the sink.
  void play(std::string server, std::string sink, pa_sample_spec spec,
            std::function<bool(std::vector<std::uint8_t>&)> next);
  std::thread thread_;
  std::string error_;
  bool joined_ = false;
};

// float32le 48 kHz stereo bytes of a sine.
std::vector<std::uint8_t> tone_bytes(double hz, double seconds, float amplitude);
inline constexpr pa_sample_spec kToneSpec{PA_SAMPLE_FLOAT32LE, 48000, 2};

// Speech from espeak-ng: the WAV's samples and their format.
struct Speech {
  pa_sample_spec spec{};
  std::vector<std::uint8_t> bytes;
};
Result<Speech> speak(const std::string& text);

// Runs a command line; its exit status must be 0.
Status<> run_command(const std::string& command);

// Counts the successful opens of each flow; waits for a count.
class CountingBackend final : public AudioBackend {
 public:
  explicit CountingBackend(std::shared_ptr<AudioBackend> inner) : inner_(std::move(inner)) {}
  Result<std::unique_ptr<CaptureStream>, AudioError> open_default(EndpointFlow flow) override;
  std::optional<std::string> default_input_device_name() override {
    return inner_->default_input_device_name();
  }
  bool available() override { return inner_->available(); }
  std::string name() const override { return inner_->name(); }
  bool wait_opened(EndpointFlow flow, int count, std::chrono::milliseconds timeout);

 private:
  std::shared_ptr<AudioBackend> inner_;
  std::mutex mutex_;
  std::condition_variable cv_;
  int opened_[2] = {0, 0};
};

// The share of a window's energy at `hz` (0..1), by the Goertzel algorithm.
double tone_share(const float* x, std::size_t n, double rate, double hz);
// The share of a window's energy between `lo` and `hi` Hz (50 Hz steps).
double band_share(const float* x, std::size_t n, double rate, double lo, double hi);
double rms(const float* x, std::size_t n);

// Counts the 100 ms windows of `mono` in which `hz` carries most of the energy.
int windows_dominated_by(const std::vector<float>& mono, double rate, double hz);
// Counts the 100 ms windows that sound (rms above 0.005) with most of their
// energy in the speech band (300-3400 Hz) and little at `unlike_hz`.
int speech_windows(const std::vector<float>& mono, double rate, double unlike_hz);

}  // namespace quorvel::audio::testing_pulse
