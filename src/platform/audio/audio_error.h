// AudioError: the one error of the recording code. Its display text is what a
// failing recording command hands the page (the page matches several of these
// texts), its debug form what log lines print. Plain value type.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel::audio {

class AudioError {
 public:
  // In case-number order; the order is part of the interface.
  enum class Kind : std::uint8_t {
    PermissionDeniedMicrophone,
    PermissionDeniedSystemAudio,
    SystemAudioUnavailable,
    DeviceNotFound,
    DeviceBusy,
    StorageFull,
    NotRecording,
    AlreadyRecording,
    InitializationError,    // text
    RecordingFailed,        // text
    DurationExceeded,       // seconds
    FileSizeLimitExceeded,  // size, limit
    Unknown,                // text
  };

  AudioError() = default;
  static AudioError permission_denied_microphone() { return AudioError(Kind::PermissionDeniedMicrophone); }
  static AudioError permission_denied_system_audio() { return AudioError(Kind::PermissionDeniedSystemAudio); }
  static AudioError system_audio_unavailable() { return AudioError(Kind::SystemAudioUnavailable); }
  static AudioError device_not_found() { return AudioError(Kind::DeviceNotFound); }
  static AudioError device_busy() { return AudioError(Kind::DeviceBusy); }
  static AudioError storage_full() { return AudioError(Kind::StorageFull); }
  static AudioError not_recording() { return AudioError(Kind::NotRecording); }
  static AudioError already_recording() { return AudioError(Kind::AlreadyRecording); }
  static AudioError initialization(std::string text) {
    return AudioError(Kind::InitializationError, std::move(text));
  }
  static AudioError recording_failed(std::string text) {
    return AudioError(Kind::RecordingFailed, std::move(text));
  }
  static AudioError duration_exceeded(std::uint32_t seconds) {
    AudioError e(Kind::DurationExceeded);
    e.first_ = seconds;
    return e;
  }
  static AudioError file_size_limit_exceeded(std::uint64_t size, std::uint64_t limit) {
    AudioError e(Kind::FileSizeLimitExceeded);
    e.first_ = size;
    e.second_ = limit;
    return e;
  }
  static AudioError unknown(std::string text) { return AudioError(Kind::Unknown, std::move(text)); }

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }  // payload of the text cases

  // "Recording error: opus init: ..." and so on: the wire text.
  std::string display() const;
  // `RecordingFailed("opus init: ...")`, `FileSizeLimitExceeded(2, 1)`: for logs.
  std::string debug() const;

  bool operator==(const AudioError&) const = default;

 private:
  explicit AudioError(Kind kind, std::string text = {}) : kind_(kind), text_(std::move(text)) {}

  Kind kind_ = Kind::Unknown;
  std::string text_;
  std::uint64_t first_ = 0;
  std::uint64_t second_ = 0;
};

}  // namespace quorvel::audio
