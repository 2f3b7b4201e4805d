/*
 * Test helpers for the PulseAudio suites: pulse_skip_reason runs a test only when
 * QUORVEL_TEST_PULSE is set and a probe reaches the server. Playback streams chunks handed out by
 * a `next` callback into a sink through the simple API on a thread of its own, keeps the first
 * error and reports it from join(). CountingBackend forwards to an inner backend and counts its
 * successful opens per flow under a mutex, waking anyone waiting on a count. rms, tone_share and
 * band_share judge one window by energy and Goertzel power, and the two counters apply them to
 * each 100 ms window of decoded audio.
 */
#include "pulse/pulse_test_support.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "platform/audio/pulse_backend.h"
#include "platform/audio/wav_file.h"
#include "support/temp_dir.h"

namespace quorvel::audio::testing_pulse {

std::optional<std::string> pulse_skip_reason(const std::string& server) {
  // The variable is checked first, so without it no connection is attempted.
  if (!std::getenv("QUORVEL_TEST_PULSE")) {
    return std::string("no test PulseAudio server (scripts/suites/25-pulse.sh starts one)");
  }
  PulseOptions options;
  options.server = server;
  PulseAudioBackend backend(options);
  if (auto probe = backend.probe(); !probe) return "PulseAudio server not reachable: " + probe.error();
  return std::nullopt;
}

Playback::Playback(std::string server, std::string sink, pa_sample_spec spec,
                   std::vector<std::uint8_t> bytes) {
  // Held through a shared_ptr so the lambda, which is not mutable and must be copyable for
  // std::function, can still empty it; swap hands over all the bytes in one chunk and leaves
  // `once` with out's empty contents, so the second call returns false.
  auto once = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
  play(std::move(server), std::move(sink), spec, [once](std::vector<std::uint8_t>& out) {
    if (once->empty()) return false;
    out.swap(*once);
    return true;
  });
}

Playback::Playback(std::string server, std::string sink, double hz, double seconds, float amplitude) {
  // For example 300 s gives 14,400,000 frames at 48 kHz.
  const auto total = static_cast<std::size_t>(seconds * 48000);
  auto at = std::make_shared<std::size_t>(0);
  play(std::move(server), std::move(sink), kToneSpec, [=](std::vector<std::uint8_t>& out) {
    if (*at >= total) return false;
    // 4800 stereo float frames make 38,400 bytes per chunk; the last chunk may be shorter.
    const std::size_t frames = std::min<std::size_t>(4800, total - *at);  // 100 ms at a time
    std::vector<float> samples(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
      // Time comes from the absolute frame index, so the phase runs on across chunks with no jump
      // at their seams.
      const double t = static_cast<double>(*at + i) / 48000;
      // Interleaved stereo with the same value in both channels.
      samples[2 * i] = samples[2 * i + 1] =
          amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * t));
    }
    *at += frames;
    out.resize(samples.size() * sizeof(float));
    std::memcpy(out.data(), samples.data(), out.size());
    return true;
  });
}

void Playback::play(std::string server, std::string sink, pa_sample_spec spec,
                    std::function<bool(std::vector<std::uint8_t>&)> next) {
  // The thread captures this; error_ is written only by the thread and read in join() after the
  // thread is joined, which orders the two.
  thread_ =
      std::thread([this, server = std::move(server), sink = std::move(sink), spec, next = std::move(next)] {
        int err = 0;
        // An empty server string passes nullptr, which makes the library pick its default server.
        pa_simple* s =
            pa_simple_new(server.empty() ? nullptr : server.c_str(), "quorvel-test", PA_STREAM_PLAYBACK,
                          sink.c_str(), "test sound", &spec, nullptr, nullptr, &err);
        if (!s) {
          error_ = std::string("playback: ") + pa_strerror(err);
          return;
        }
        std::vector<std::uint8_t> chunk;
        bool ok = true;
        while (ok && next(chunk)) ok = pa_simple_write(s, chunk.data(), chunk.size(), &err) >= 0;
        // Drain waits until the server has played everything, so join() returns only once the
        // sound is out.
        if (!ok || pa_simple_drain(s, &err) < 0) error_ = std::string("playback: ") + pa_strerror(err);
        pa_simple_free(s);
      });
}

Playback::~Playback() {
  // Joins so the thread never outlives the object: destroying a joinable std::thread terminates
  // the program.
  if (!joined_) (void)join();
}

// Can be called more than once; each later call returns the same result.
Status<> Playback::join() {
  if (!joined_ && thread_.joinable()) thread_.join();
  joined_ = true;
  if (!error_.empty()) return Err(error_);
  return {};
}

std::vector<std::uint8_t> tone_bytes(double hz, double seconds, float amplitude) {
  // For example 1.5 s gives 72,000 frames, 144,000 floats and 576,000 bytes.
  const auto frames = static_cast<std::size_t>(seconds * 48000);
  std::vector<float> samples(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v =
        amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 48000));
    samples[2 * i] = v;
    samples[2 * i + 1] = v;
  }
  std::vector<std::uint8_t> bytes(samples.size() * sizeof(float));
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

Status<> run_command(const std::string& command) {
  // std::system returns the raw wait status, so an exit code of 1 shows up here as 256.
  const int status = std::system(command.c_str());
  if (status != 0) return Err("failed (" + std::to_string(status) + "): " + command);
  return {};
}

Result<Speech> speak(const std::string& text) {
  // The directory and its WAV file are removed when speak returns, after the samples have been
  // copied out.
  quorvel::testing::TempDir dir;
  const auto wav = dir / "speech.wav";
  if (auto ran = run_command("espeak-ng -w '" + wav.string() + "' '" + text + "' 2>/dev/null"); !ran)
    return Err(ran.error());
  auto read = read_pcm16_wav(wav);
  if (!read) return Err("espeak-ng's WAV file: " + read.error());
  Speech speech;
  // 16-bit little-endian samples as read_pcm16_wav returns them, with the channel count and rate
  // taken from the file.
  speech.spec.format = PA_SAMPLE_S16LE;
  speech.spec.channels = static_cast<std::uint8_t>(read->channels);
  speech.spec.rate = read->sample_rate;
  speech.bytes.resize(read->samples.size() * sizeof(std::int16_t));
  std::memcpy(speech.bytes.data(), read->samples.data(), speech.bytes.size());
  return speech;
}

Result<std::unique_ptr<CaptureStream>, AudioError> CountingBackend::open_default(EndpointFlow flow) {
  auto opened = inner_->open_default(flow);
  if (opened) {
    std::lock_guard lock(mutex_);
    // Only successful opens count; index 0 is Capture and index 1 every other flow. Waiters are
    // notified while the lock is held.
    ++opened_[flow == EndpointFlow::Capture ? 0 : 1];
    cv_.notify_all();
  }
  return opened;
}

bool CountingBackend::wait_opened(EndpointFlow flow, int count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate form copes with spurious wake-ups and with counts already reached before the
  // call; false means the timeout passed first.
  return cv_.wait_for(lock, timeout, [&] { return opened_[flow == EndpointFlow::Capture ? 0 : 1] >= count; });
}

namespace {
// The Goertzel recursion gives the squared magnitude of the signal's DFT term at exactly `hz`,
// which need not fall on a bin of n samples.
double goertzel_power(const float* x, std::size_t n, double rate, double hz) {
  const double w = 2 * std::numbers::pi * hz / rate;
  const double c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double s0 = x[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}
double energy(const float* x, std::size_t n) {
  double e = 0;
  for (std::size_t i = 0; i < n; ++i) e += static_cast<double>(x[i]) * x[i];
  return e;
}
// At 16 kHz one window is 1600 samples.
constexpr double kWindowSeconds = 0.1;
}  // namespace

// An empty window gives 0 rather than dividing by zero.
double rms(const float* x, std::size_t n) { return n ? std::sqrt(energy(x, n) / static_cast<double>(n)) : 0; }

// For example n = 1600 and a pure sine of amplitude 0.4: E is about 128 and the Goertzel power
// about 102,400, so the share is 102,400 times 2 over 1600 times 128, which is 1; a silent window
// gives 0.
double tone_share(const float* x, std::size_t n, double rate, double hz) {
  const double e = energy(x, n);
  if (e <= 0) return 0;
  // A pure sine of energy E gives a Goertzel power of about E * n / 2.
  return std::min(1.0, goertzel_power(x, n, rate, hz) * 2.0 / (static_cast<double>(n) * e));
}

// At 16 kHz the probes run from 50 to 7950 Hz, 159 frequencies, and only those probed frequencies
// enter the share.
double band_share(const float* x, std::size_t n, double rate, double lo, double hi) {
  double in = 0, all = 0;
  for (double f = 50; f < rate / 2; f += 50) {
    const double p = goertzel_power(x, n, rate, f);
    all += p;
    if (f >= lo && f <= hi) in += p;
  }
  return all > 0 ? in / all : 0;
}

int windows_dominated_by(const std::vector<float>& mono, double rate, double hz) {
  const auto w = static_cast<std::size_t>(rate * kWindowSeconds);
  int count = 0;
  // Windows do not overlap, and a last partial window is skipped.
  for (std::size_t at = 0; at + w <= mono.size(); at += w) {
    // The rms floor keeps near-silent windows, whose share would be set by noise, from counting.
    if (rms(&mono[at], w) > 0.005 && tone_share(&mono[at], w, rate, hz) > 0.6) ++count;
  }
  return count;
}

int speech_windows(const std::vector<float>& mono, double rate, double unlike_hz) {
  const auto w = static_cast<std::size_t>(rate * kWindowSeconds);
  int count = 0;
  for (std::size_t at = 0; at + w <= mono.size(); at += w) {
    const float* x = &mono[at];
    // A share under 0.2 at `unlike_hz` keeps windows of the test tone out, while more than 0.6 of
    // the probed power must lie in 300-3400 Hz.
    if (rms(x, w) > 0.005 && tone_share(x, w, rate, unlike_hz) < 0.2 &&
        band_share(x, w, rate, 300, 3400) > 0.6) {
      ++count;
    }
  }
  return count;
}

}  // namespace quorvel::audio::testing_pulse
