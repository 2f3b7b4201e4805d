// PrivateModeError: the one error of every private-mode command and of the
// transcription worker. A closed set of cases, each with a code word (what the
// page branches on) and a display text (what it shows); both are wire texts.
// Replies carry it as the JSON object {"code", "message"}, in that order.
// A plain value type; safe to copy between threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "base/json.h"

namespace quorvel {
class CrashReporter;
}

namespace quorvel::transcribe {

class PrivateModeError {
 public:
  // Declaration order of the cases; code() gives each one's wire word.
  enum class Kind {
    Unavailable,
    LocaleUnsupported,
    Decode,
    NotARecording,
    ModelMissing,
    Engine,
    EngineCrashed,
    Busy,
    Cancelled,
    InsufficientDisk,
    Download,
    HashMismatch,
    Io,
  };

  static PrivateModeError unavailable() { return PrivateModeError(Kind::Unavailable); }
  static PrivateModeError locale_unsupported(std::string detail) {
    return {Kind::LocaleUnsupported, std::move(detail)};
  }
  static PrivateModeError decode(std::string detail) { return {Kind::Decode, std::move(detail)}; }
  static PrivateModeError not_a_recording() { return PrivateModeError(Kind::NotARecording); }
  static PrivateModeError model_missing() { return PrivateModeError(Kind::ModelMissing); }
  static PrivateModeError engine(std::string detail) { return {Kind::Engine, std::move(detail)}; }
  static PrivateModeError engine_crashed(std::string detail) {
    return {Kind::EngineCrashed, std::move(detail)};
  }
  static PrivateModeError busy() { return PrivateModeError(Kind::Busy); }
  static PrivateModeError cancelled() { return PrivateModeError(Kind::Cancelled); }
  static PrivateModeError insufficient_disk(std::uint64_t needed, std::uint64_t free);
  static PrivateModeError download(std::string detail) { return {Kind::Download, std::move(detail)}; }
  static PrivateModeError hash_mismatch() { return PrivateModeError(Kind::HashMismatch); }
  static PrivateModeError io(std::string os_text) { return {Kind::Io, std::move(os_text)}; }
  // A file-system failure: the "io" case with the system's description.
  static PrivateModeError from_io(const std::error_code& ec) { return io(ec.message()); }

  PrivateModeError() = default;

  Kind kind() const { return kind_; }
  // The wire word: "unavailable", "locale_unsupported", ..., "io".
  std::string_view code() const;
  // The text cases' detail (empty for the others).
  const std::string& detail() const { return detail_; }
  std::uint64_t needed_bytes() const { return needed_; }
  std::uint64_t free_bytes() const { return free_; }

  // The display text with the detail (or the two byte counts) filled in.
  std::string message() const;

  bool operator==(const PrivateModeError&) const = default;

 private:
  explicit PrivateModeError(Kind kind) : kind_(kind) {}
  PrivateModeError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_ = Kind::Engine;
  std::string detail_;
  std::uint64_t needed_ = 0;
  std::uint64_t free_ = 0;
};

// The display text (same as error.message()).
std::string write_private_error_message(const PrivateModeError& error);

// {"code": ..., "message": ...} as compact JSON text.
std::string serialize_private_error(const PrivateModeError& error);

// The same object as a JSON value: the rejection of the private-mode commands.
Json private_error_json(const PrivateModeError& error);

// Leaves the breadcrumb "{context}: {code}" in the category "private-mode" on
// the crash reporter's current scope; sends nothing by itself.
void add_private_mode_breadcrumb(CrashReporter& crash, std::string_view context, std::string_view code);

}  // namespace quorvel::transcribe
