/*
 * Captures from the default microphone, or in loopback from the system output, on a thread of its
 * own. Each packet is turned into floats, made stereo, resampled to MIX_SAMPLE_RATE and passed to
 * the callback under the slot's lock, so set_callback swaps the callback only between packets. The
 * thread and the handle share the running flag and the slot. stop clears the flag, wakes the sleep
 * and joins; a capture error ends the thread and pushes a text to the warnings.
 */
#include "audio/capture.h"

#include <cmath>
#include <cstring>

#include "base/log.h"

namespace quorvel::audio {
namespace {
log::Logger capture_log() { return log::logger("quorvel_lib::audio::windows"); }
}  // namespace

std::vector<float> convert_to_f32(std::span<const std::uint8_t> data, std::uint32_t frames,
                                  std::uint16_t channels, std::uint16_t bits) {
  // n counts samples over all channels, and count is capped by the bytes present, so a short
  // buffer yields fewer samples.
  const std::size_t n = static_cast<std::size_t>(frames) * channels;
  std::vector<float> out;
  if (bits == 16) {
    const std::size_t count = std::min(n, data.size() / 2);
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      std::int16_t s;
      std::memcpy(&s, data.data() + 2 * i, 2);
      // Signed 16-bit values are scaled by 1/32768: 16384 becomes 0.5 and -32768 becomes -1.
      out[i] = static_cast<float>(s) * (1.0f / 32768.0f);
    }
  } else if (bits == 32) {
    const std::size_t count = std::min(n, data.size() / 4);
    out.resize(count);
    // 32-bit samples are taken as floats and copied byte for byte.
    std::memcpy(out.data(), data.data(), count * 4);
  } else {
    // Any other depth yields an empty vector.
    capture_log()->warn("Unsupported bit depth: {}", bits);
  }
  return out;
}

std::vector<float> to_stereo(std::span<const float> samples, std::uint16_t channels) {
  if (channels == 2) return {samples.begin(), samples.end()};
  std::vector<float> out;
  if (channels == 1) {
    out.reserve(samples.size() * 2);
    for (float s : samples) {
      out.push_back(s);
      out.push_back(s);
    }
  } else if (channels > 2) {
    // Only the first two channels of each frame are kept, and a trailing partial frame is dropped.
    const std::size_t frames = samples.size() / channels;
    out.reserve(frames * 2);
    for (std::size_t f = 0; f < frames; ++f) {
      out.push_back(samples[f * channels]);
      out.push_back(samples[f * channels + 1]);
    }
  }
  // Zero channels gives an empty result.
  return out;
}

std::vector<float> resample_linear(std::span<const float> stereo, std::uint32_t from, std::uint32_t to) {
  // A zero rate, or equal rates, return the input unchanged.
  if (to == 0 || from == 0 || from == to) return {stereo.begin(), stereo.end()};
  const std::size_t n = stereo.size() / 2;
  if (n == 0) return {};
  if (n == 1) return {stereo[0], stereo[1]};
  const double product = static_cast<double>(n) * static_cast<double>(to);
  // The output length is n*to/from, rounded: 480 frames from 48000 to 44100 give 441 frames, with
  // a step of about 1.088 input frames per output frame.
  const auto m = static_cast<std::size_t>(std::round(product / static_cast<double>(from)));
  const double step = static_cast<double>(from) / static_cast<double>(to);
  std::vector<float> out(m * 2);
  for (std::size_t j = 0; j < m; ++j) {
    const double p = step * static_cast<double>(j);
    std::size_t i0 = static_cast<std::size_t>(std::floor(p));
    // Both indices are clamped to the last frame, so the tail repeats it instead of reading past
    // the end.
    if (i0 > n - 1) i0 = n - 1;
    const std::size_t i1 = std::min(i0 + 1, n - 1);
    const auto t = static_cast<float>(p - static_cast<double>(i0));
    // Linear interpolation per channel: with t = 0.25 the value lies a quarter of the way from
    // frame i0 to frame i1.
    out[2 * j] = (stereo[2 * i1] - stereo[2 * i0]) * t + stereo[2 * i0];
    out[2 * j + 1] = (stereo[2 * i1 + 1] - stereo[2 * i0 + 1]) * t + stereo[2 * i0 + 1];
  }
  return out;
}

namespace {

// Reads every packet that is ready (not only one per tick: the device buffer
// holds 100 ms and must not overrun) and hands each to the callback.
// A fatal read error ends the capture with it.
Status<AudioError> drain_ready(CaptureStream& stream, const MixFormat& format, std::mutex& slot_lock,
                               const CaptureCallback& callback) {
  // The guard caps one drain at 100000 packets, so the loop always gets back to the poll.
  for (int guard = 0; guard < 100000; ++guard) {
    PacketRead read = stream.next_packet();
    switch (read.kind) {
      case PacketRead::Kind::Empty:
        return {};
      case PacketRead::Kind::Transient:
        return {};  // try again next tick
      case PacketRead::Kind::Fatal:
        return Err(read.error);
      case PacketRead::Kind::Packet:
        break;
    }
    // Empty packets are skipped and never reach the callback.
    if (read.packet.frames == 0 || read.packet.data.empty()) continue;
    auto samples =
        convert_to_f32(read.packet.data, read.packet.frames, format.channels, format.bits_per_sample);
    auto stereo = to_stereo(samples, format.channels);
    auto packet = resample_linear(stereo, format.sample_rate, MIX_SAMPLE_RATE);
    std::lock_guard lock(slot_lock);
    if (callback) callback(packet);
  }
  return {};
}

}  // namespace

CaptureHandle::CaptureHandle(CaptureSource source, std::shared_ptr<AudioBackend> backend,
                             std::shared_ptr<Sleeper> sleeper, AudioWarnings& warnings)
    : source_(source), backend_(std::move(backend)), sleeper_(std::move(sleeper)), warnings_(warnings) {}

CaptureHandle::~CaptureHandle() {
  if (thread_) stop();
}

void CaptureHandle::set_callback(CaptureCallback callback) {
  std::lock_guard lock(slot_->lock);
  slot_->callback = std::move(callback);
}

Status<AudioError> CaptureHandle::start() {
  // A second start while the capture is running fails with already_recording.
  if (running_->load()) return Err(AudioError::already_recording());
  running_->store(true);
  const bool loopback = source_ == CaptureSource::System;
  thread_.emplace([loopback, backend = backend_, sleeper = sleeper_, running = running_, slot = slot_,
                   &warnings = warnings_] {
    auto loop = [&]() -> Status<AudioError> {
      auto opened = backend->open_default(loopback ? EndpointFlow::RenderLoopback : EndpointFlow::Capture);
      if (!opened) return Err(opened.error());
      CaptureStream& stream = **opened;
      const MixFormat format = stream.mix_format();
      capture_log()->info("Audio format: {}Hz, {} channels, {} bits", format.sample_rate, format.channels,
                          format.bits_per_sample);
      if (auto st = stream.start(); !st) return st;
      Status<AudioError> result;
      while (running->load()) {
        sleeper->sleep_for(CAPTURE_POLL_MS, *running);
        // After stop woke the sleep this drains once more, up to the moment of stop.
        result = drain_ready(stream, format, slot->lock, slot->callback);
        if (!result) break;
      }
      // The stream is stopped after a drain error just as after a normal stop; an open or start
      // error returns before this line.
      stream.stop();
      return result;
    };
    auto result = loop();
    if (!result) {
      const std::string text = result.error().display();
      if (loopback) {
        capture_log()->error("Loopback capture error: {}", text);
        warnings.push("System-audio capture failed: " + text);
      } else {
        capture_log()->error("Microphone capture error: {}", text);
        warnings.push("Microphone capture failed: " + text);
      }
    }
  });
  // This is logged once the thread is launched, before the stream opens, so an open failure shows
  // up only as a warning.
  capture_log()->info(loopback ? "WASAPI loopback capture started" : "WASAPI microphone capture started");
  return {};
}

void CaptureHandle::stop() {
  running_->store(false);
  // Because the flag is cleared before the wake, the woken loop drains once more and then exits.
  sleeper_->wake_all();
  if (thread_) {
    if (thread_->joinable()) thread_->join();
    thread_.reset();
  }
  capture_log()->info(source_ == CaptureSource::System ? "WASAPI loopback capture stopped"
                                                       : "WASAPI microphone capture stopped");
}

}  // namespace quorvel::audio
