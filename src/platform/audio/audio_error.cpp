/*
 * Turns an AudioError into its two texts: display() gives the sentence a failing recording command
 * hands back, and debug() gives a variant-like form for log lines. Both switch on the kind, and
 * only the kinds that carry a payload read text_, first_ or second_.
 */
#include "platform/audio/audio_error.h"

#include <fmt/format.h>

#include "base/json.h"

namespace quorvel::audio {

// The page matches some of these texts, so changing a fixed sentence changes what the page
// recognises.
std::string AudioError::display() const {
  switch (kind_) {
    case Kind::PermissionDeniedMicrophone:
      return "Permission denied for microphone";
    case Kind::PermissionDeniedSystemAudio:
      return "Permission denied for system audio";
    case Kind::SystemAudioUnavailable:
      return "System audio capture is not available on this platform";
    case Kind::DeviceNotFound:
      return "No audio input device found";
    case Kind::DeviceBusy:
      return "Audio device is busy or unavailable";
    case Kind::StorageFull:
      return "Storage is full";
    case Kind::NotRecording:
      return "Recording not active";
    case Kind::AlreadyRecording:
      return "Already recording";
    case Kind::InitializationError:
      return fmt::format("Failed to initialize audio: {}", text_);
    case Kind::RecordingFailed:
      return fmt::format("Recording error: {}", text_);
    case Kind::DurationExceeded:
      // first_ holds the seconds given to duration_exceeded; for example, 3600 reads "Maximum
      // recording duration exceeded (3600s)".
      return fmt::format("Maximum recording duration exceeded ({}s)", first_);
    case Kind::FileSizeLimitExceeded:
      // Size before limit, as passed to file_size_limit_exceeded(size, limit).
      return fmt::format("File size exceeds limit ({} bytes > {} bytes)", first_, second_);
    case Kind::Unknown:
      return fmt::format("Unknown error: {}", text_);
  }
  // Reached only when kind_ holds a value outside the enum; the result is then an empty string.
  return {};
}

// Texts are quoted as JSON strings, so a text holding quotes or newlines stays on one log line;
// invalid UTF-8 is replaced instead of throwing.
std::string AudioError::debug() const {
  // A JSON string is the usual escaped, double-quoted form of a text.
  auto quoted = [this] { return Json(text_).dump(-1, ' ', false, Json::error_handler_t::replace); };
  switch (kind_) {
    case Kind::PermissionDeniedMicrophone:
      return "PermissionDeniedMicrophone";
    case Kind::PermissionDeniedSystemAudio:
      return "PermissionDeniedSystemAudio";
    case Kind::SystemAudioUnavailable:
      return "SystemAudioUnavailable";
    case Kind::DeviceNotFound:
      return "DeviceNotFound";
    case Kind::DeviceBusy:
      return "DeviceBusy";
    case Kind::StorageFull:
      return "StorageFull";
    case Kind::NotRecording:
      return "NotRecording";
    case Kind::AlreadyRecording:
      return "AlreadyRecording";
    case Kind::InitializationError:
      return fmt::format("InitializationError({})", quoted());
    case Kind::RecordingFailed:
      return fmt::format("RecordingFailed({})", quoted());
    case Kind::DurationExceeded:
      return fmt::format("DurationExceeded({})", first_);
    case Kind::FileSizeLimitExceeded:
      return fmt::format("FileSizeLimitExceeded({}, {})", first_, second_);
    case Kind::Unknown:
      return fmt::format("Unknown({})", quoted());
  }
  return {};
}

}  // namespace quorvel::audio
