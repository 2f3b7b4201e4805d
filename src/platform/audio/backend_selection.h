// Which capture backend the process records with. QUORVEL_AUDIO_BACKEND=
// "synthetic" selects the scripted backend; otherwise the system backend that
// a platform layer registered at start, or, when none is registered, a
// backend without devices (every capture then reports "No audio input device
// found" as a warning). Any thread.
#pragma once

#include <functional>
#include <memory>

#include "audio/engine_env.h"
#include "platform/audio/audio_backend.h"

namespace quorvel::audio {

using AudioBackendFactory = std::function<std::shared_ptr<AudioBackend>()>;

// Installs the system backend's factory (the PulseAudio layer calls this).
void register_system_audio_backend(AudioBackendFactory factory);

std::shared_ptr<AudioBackend> audio_backend_from_environment(std::shared_ptr<EngineClock> clock);

// No devices at all.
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
