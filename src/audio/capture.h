// One source's capture (microphone, or system audio by loopback): a handle
// owned by the engine, a thread that reads the backend's packets every 10 ms,
// converts them to 48 kHz interleaved stereo f32 and hands them to the
// callback in the handle's slot. Errors stay on the capture thread and reach
// the page as queued warnings. start/stop run on whichever thread holds the
// engine exclusively; the pure conversion functions are free for any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "audio/mixer.h"
#include "audio/recording_types.h"
#include "audio/warnings.h"
#include "base/result.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_error.h"
#include "platform/audio/engine_env.h"

namespace quorvel::audio {

inline constexpr std::chrono::milliseconds CAPTURE_POLL_MS{10};

enum class CaptureSource { Microphone, System };

// f32 samples of a packet: 16-bit integers scaled by 1/32768, 32-bit floats
// as they are; any other width gives nothing (and a warning line).
std::vector<float> convert_to_f32(std::span<const std::uint8_t> data, std::uint32_t frames,
                                  std::uint16_t channels, std::uint16_t bits);
// Mono doubled, stereo unchanged, more channels cut to the first two.
std::vector<float> to_stereo(std::span<const float> samples, std::uint16_t channels);
// Linear interpolation of one packet on its own (no state between packets).
std::vector<float> resample_linear(std::span<const float> stereo, std::uint32_t from, std::uint32_t to);

class CaptureHandle {
 public:
  CaptureHandle(CaptureSource source, std::shared_ptr<AudioBackend> backend, std::shared_ptr<Sleeper> sleeper,
                AudioWarnings& warnings);
  ~CaptureHandle();  // stops and joins a running thread
  CaptureHandle(const CaptureHandle&) = delete;
  CaptureHandle& operator=(const CaptureHandle&) = delete;

  void set_callback(CaptureCallback callback);
  // AlreadyRecording when the handle was started before (even if its thread
  // ended on an error); the thread reports its own errors as warnings.
  Status<AudioError> start();
  // Clears the flag, wakes and joins the thread. Always succeeds.
  void stop();

 private:
  struct Slot {
    std::mutex lock;
    CaptureCallback callback;  // guarded by lock
  };

  CaptureSource source_;
  std::shared_ptr<AudioBackend> backend_;
  std::shared_ptr<Sleeper> sleeper_;
  AudioWarnings& warnings_;
  std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
  std::optional<std::thread> thread_;
};

}  // namespace quorvel::audio
