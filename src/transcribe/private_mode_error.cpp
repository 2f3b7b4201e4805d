/*
 * Maps each PrivateModeError case to its wire code word and its display text, filling in the
 * detail or the two byte counts. private_error_json and serialize_private_error build the {"code",
 * "message"} reply from those two, and the breadcrumb helper files "context: code" under
 * "private-mode" on the crash reporter.
 */
#include "transcribe/private_mode_error.h"

#include <string>

#include "platform/crash_reporter.h"

namespace quorvel::transcribe {

// The only factory that sets the byte counts; its detail stays empty.
PrivateModeError PrivateModeError::insufficient_disk(std::uint64_t needed, std::uint64_t free) {
  PrivateModeError error(Kind::InsufficientDisk);
  error.needed_ = needed;
  error.free_ = free;
  return error;
}

// Each enumerator has its own case. The return after the switch covers a Kind value outside the
// enumerators, which then reads as "engine".
std::string_view PrivateModeError::code() const {
  switch (kind_) {
    case Kind::Unavailable:
      return "unavailable";
    case Kind::LocaleUnsupported:
      return "locale_unsupported";
    case Kind::Decode:
      return "decode";
    case Kind::NotARecording:
      return "not_a_recording";
    case Kind::ModelMissing:
      return "model_missing";
    case Kind::Engine:
      return "engine";
    case Kind::EngineCrashed:
      return "engine_crashed";
    case Kind::Busy:
      return "busy";
    case Kind::Cancelled:
      return "cancelled";
    case Kind::InsufficientDisk:
      return "insufficient_disk";
    case Kind::Download:
      return "download";
    case Kind::HashMismatch:
      return "hash_mismatch";
    case Kind::Io:
      return "io";
  }
  return "engine";
}

std::string PrivateModeError::message() const {
  switch (kind_) {
    case Kind::Unavailable:
      // Cases without detail return fixed text and ignore detail_.
      return "Private mode needs macOS 26 or later on this Mac";
    case Kind::LocaleUnsupported:
      return "This Mac can't transcribe that language on the device: " + detail_;
    case Kind::Decode:
      return "The recording could not be read: " + detail_;
    case Kind::NotARecording:
      return "Only recordings made by Quorvel can be transcribed privately";
    case Kind::ModelMissing:
      return "The speaker models are not downloaded yet";
    case Kind::Engine:
      return "Transcription failed: " + detail_;
    case Kind::EngineCrashed:
      return "The transcription process stopped unexpectedly: " + detail_;
    case Kind::Busy:
      return "Another private transcription is already running";
    case Kind::Cancelled:
      return "Cancelled";
    case Kind::InsufficientDisk:
      // For example, needed 5000 and free 1200 give "Not enough free disk space: 5000 bytes
      // needed, 1200 free".
      return "Not enough free disk space: " + std::to_string(needed_) + " bytes needed, " +
             std::to_string(free_) + " free";
    case Kind::Download:
      return "Download failed: " + detail_;
    case Kind::HashMismatch:
      return "The downloaded file did not match its checksum, so it was deleted";
    case Kind::Io:
      return "File error: " + detail_;
  }
  // Reached only for a Kind outside the enumerators; it shows the bare detail.
  return detail_;
}

std::string write_private_error_message(const PrivateModeError& error) { return error.message(); }

// Both members are computed from the same error, so the code word and the text always describe the
// same case.
Json private_error_json(const PrivateModeError& error) {
  Json json = Json::object();
  json["code"] = std::string(error.code());
  json["message"] = error.message();
  return json;
}

// An indent of -1 writes one line with no spaces added, and ensure_ascii false keeps non-ASCII
// characters as they are rather than escaping them.
std::string serialize_private_error(const PrivateModeError& error) {
  // Details may come from the system or a server; never fail on bad UTF-8.
  return private_error_json(error).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// For example, context "download" and code "io" give the breadcrumb "download: io".
void add_private_mode_breadcrumb(CrashReporter& crash, std::string_view context, std::string_view code) {
  std::string message(context);
  message += ": ";
  message += code;
  crash.add_breadcrumb("private-mode", message);
}

}  // namespace quorvel::transcribe
