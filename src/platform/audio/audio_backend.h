// The capture layer under the recording engine: the system's default
// endpoints (the microphone, and the default output captured by loopback),
// their shared-mode mix format, and the next packet of a running stream.
// The capture thread that owns a stream is the only one that touches it;
// the backend itself may be asked from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/audio/audio_error.h"

namespace quorvel::audio {

enum class EndpointFlow { Capture, RenderLoopback };

struct MixFormat {
  std::uint32_t sample_rate = 48000;
  std::uint16_t channels = 2;
  std::uint16_t bits_per_sample = 32;  // 16: signed integers, 32: IEEE floats
};

struct CapturePacket {
  std::vector<std::uint8_t> data;  // frames x channels samples in the mix format
  std::uint32_t frames = 0;
};

// What asking for the next packet can give.
struct PacketRead {
  enum class Kind { Packet, Empty, Transient, Fatal };
  Kind kind = Kind::Empty;
  CapturePacket packet;  // Packet only
  AudioError error;      // Fatal only: ends the capture
};

class CaptureStream {
 public:
  virtual ~CaptureStream() = default;
  virtual MixFormat mix_format() const = 0;
  // Starts delivering; RecordingFailed when the device refuses.
  virtual Status<AudioError> start() = 0;
  // The next ready packet, without waiting.
  virtual PacketRead next_packet() = 0;
  virtual void stop() = 0;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Opens the default endpoint of the flow: DeviceNotFound when there is
  // none, InitializationError when it cannot be set up.
  virtual Result<std::unique_ptr<CaptureStream>, AudioError> open_default(EndpointFlow flow) = 0;
  // The default input device's name; nothing when there is none.
  virtual std::optional<std::string> default_input_device_name() = 0;
  // Whether the audio system can be used at all (the start-up probe).
  virtual bool available() = 0;
  virtual std::string name() const = 0;
};

// No devices at all (the engine's backend when it was given none).
class NoDeviceBackend final : public AudioBackend {
 public:
  Result<std::unique_ptr<CaptureStream>, AudioError> open_default(EndpointFlow) override {
    return Err(AudioError::device_not_found());
  }
  std::optional<std::string> default_input_device_name() override { return std::nullopt; }
  bool available() override { return false; }
  std::string name() const override { return "none"; }
};

}  // namespace quorvel::audio
