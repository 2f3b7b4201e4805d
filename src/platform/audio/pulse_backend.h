// The capture layer on a PulseAudio (or PipeWire-Pulse) server: the
// microphone is the server's default source, system audio the monitor of its
// default sink. Streams are requested as 48 kHz stereo float32le, so the
// server converts whatever the devices run at. One threaded main loop per
// backend carries the connection and every stream; a connection the server
// dropped is made anew on the next open. Any thread; each stream belongs to
// the capture thread that opened it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "platform/audio/audio_backend.h"

namespace quorvel::audio {

// Size of the fragments the server sends a capture stream (~20 ms).
inline constexpr std::chrono::milliseconds PULSE_FRAGMENT_MS{20};

struct PulseOptions {
  // The server to talk to; empty: the default one (PULSE_SERVER, or the
  // user's runtime folder). No server is ever spawned.
  std::string server;
  // How long connecting may take before the server counts as unreachable.
  std::chrono::milliseconds connect_timeout{1000};
  // How long a stream may take to become ready, and a query to answer.
  std::chrono::milliseconds operation_timeout{3000};
  std::string client_name = "Quorvel";
};

class PulseLoop;

class PulseAudioBackend final : public AudioBackend {
 public:
  explicit PulseAudioBackend(PulseOptions options = {});
  ~PulseAudioBackend() override;
  PulseAudioBackend(const PulseAudioBackend&) = delete;
  PulseAudioBackend& operator=(const PulseAudioBackend&) = delete;

  // DeviceNotFound when the server has no default source (or sink);
  // InitializationError with the server's text when the stream is refused.
  Result<std::unique_ptr<CaptureStream>, AudioError> open_default(EndpointFlow flow) override;
  // The default source's name; nothing when there is none or the server
  // cannot be asked.
  std::optional<std::string> default_input_device_name() override;
  bool available() override { return probe().ok(); }
  std::string name() const override { return "pulseaudio"; }

  // Connects (or checks the connection it has); the server's text when no
  // server answers within the connect time-out.
  Status<std::string> probe();

 private:
  std::shared_ptr<PulseLoop> loop_;
};

}  // namespace quorvel::audio
