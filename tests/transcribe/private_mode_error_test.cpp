/*
 * Checks every `PrivateModeError` constructor's code and display text. It also checks that
 * `write_private_error_message` and `private_error_json` agree with them, and the compact
 * serialized form with its escaped quotes. Further tests cover `from_io`, which takes its text
 * from the system error, and how transcript values become JSON: non-finite numbers become null,
 * keys keep a fixed order, and large counts print in full.
 */
#include "transcribe/private_mode_error.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "transcribe/transcript.h"

namespace quorvel::transcribe {
namespace {

TEST(PrivateModeError, CodesAndDisplayTexts) {
  struct Case {
    PrivateModeError error;
    const char* code;
    const char* message;
  };
  // Two cases probe the edges. `engine("")` still gets its "Transcription failed: " prefix, and
  // the largest `uint64` byte count prints as its full unsigned decimal.
  const Case cases[] = {
      {PrivateModeError::unavailable(), "unavailable", "Private mode needs macOS 26 or later on this Mac"},
      {PrivateModeError::locale_unsupported("xx-YY"), "locale_unsupported",
       "This Mac can't transcribe that language on the device: xx-YY"},
      {PrivateModeError::decode("bad header"), "decode", "The recording could not be read: bad header"},
      {PrivateModeError::not_a_recording(), "not_a_recording",
       "Only recordings made by Quorvel can be transcribed privately"},
      {PrivateModeError::model_missing(), "model_missing", "The speaker models are not downloaded yet"},
      {PrivateModeError::engine(""), "engine", "Transcription failed: "},
      {PrivateModeError::engine_crashed("exit 3"), "engine_crashed",
       "The transcription process stopped unexpectedly: exit 3"},
      {PrivateModeError::busy(), "busy", "Another private transcription is already running"},
      {PrivateModeError::cancelled(), "cancelled", "Cancelled"},
      {PrivateModeError::insufficient_disk(1000, 10), "insufficient_disk",
       "Not enough free disk space: 1000 bytes needed, 10 free"},
      {PrivateModeError::insufficient_disk(std::numeric_limits<std::uint64_t>::max(), 0), "insufficient_disk",
       "Not enough free disk space: 18446744073709551615 bytes needed, 0 free"},
      {PrivateModeError::download("server answered 404 Not Found"), "download",
       "Download failed: server answered 404 Not Found"},
      {PrivateModeError::hash_mismatch(), "hash_mismatch",
       "The downloaded file did not match its checksum, so it was deleted"},
      {PrivateModeError::io("Permission denied"), "io", "File error: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(write_private_error_message(c.error), c.message);
    Json json = private_error_json(c.error);
    // The object must hold exactly two keys, with "code" first.
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json.begin().key(), "code");  // code before message
    EXPECT_EQ(json["code"], c.code);
    EXPECT_EQ(json["message"], c.message);
  }
}

TEST(PrivateModeError, SerializedObject) {
  EXPECT_EQ(serialize_private_error(PrivateModeError::unavailable()),
            R"({"code":"unavailable","message":"Private mode needs macOS 26 or later on this Mac"})");
  // Quotes inside the detail are escaped in the serialized message.
  EXPECT_EQ(serialize_private_error(PrivateModeError::io("a \"b\"")),
            R"({"code":"io","message":"File error: a \"b\""})");
}

TEST(PrivateModeError, FromIoUsesTheSystemText) {
  // The expected text comes from the same error code's own message, so the test holds whatever
  // wording the platform uses.
  auto error = PrivateModeError::from_io(std::make_error_code(std::errc::permission_denied));
  EXPECT_EQ(error.code(), "io");
  EXPECT_EQ(error.message(), "File error: " + std::make_error_code(std::errc::permission_denied).message());
}

TEST(TranscriptJson, NumbersAndOrder) {
  // A NaN duration and an infinite end both become null. A start of 1 prints as 1.0, and a speaker
  // count of 4294967295 prints whole.
  LocalTranscript empty{"", {}, std::numeric_limits<double>::quiet_NaN(), "e", "l", 0};
  EXPECT_EQ(to_json(empty).dump(),
            R"({"text":"","segments":[],"durationSeconds":null,"engine":"e","locale":"l","speakerCount":0})");
  LocalSegment segment{1, std::numeric_limits<double>::infinity(), "t", "s"};
  EXPECT_EQ(to_json(segment).dump(), R"({"start":1.0,"end":null,"text":"t","speaker":"s"})");
  EXPECT_EQ(to_json(TranscribeProgress{"transcribing", 0.1}).dump(),
            R"({"stage":"transcribing","fraction":0.1})");
  LocalTranscript big{"x", {}, 12.25, "e", "l", 4294967295u};
  EXPECT_EQ(
      to_json(big).dump(),
      R"({"text":"x","segments":[],"durationSeconds":12.25,"engine":"e","locale":"l","speakerCount":4294967295})");
}

}  // namespace
}  // namespace quorvel::transcribe
