// Wire forms of the recording types, AudioError texts and the warnings queue.
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/recording_types.h"
#include "audio/warnings.h"
#include "platform/audio/audio_error.h"

namespace quorvel::audio {
namespace {

// display is the user text and debug the variant form; debug wraps string payloads in quotes and
// puts a backslash before each inner quote, and the size error shows the actual size first and the
// limit second.
TEST(AudioErrorTest, DisplayAndDebugTexts) {
  struct Case {
    const char* name;
    AudioError error;
    const char* display;
    const char* debug;
  } cases[] = {
      {"not recording", AudioError::not_recording(), "Recording not active", "NotRecording"},
      {"storage", AudioError::storage_full(), "Storage is full", "StorageFull"},
      {"init", AudioError::initialization("no com"), "Failed to initialize audio: no com",
       "InitializationError(\"no com\")"},
      {"failed, quoted", AudioError::recording_failed("a \"b\""), "Recording error: a \"b\"",
       "RecordingFailed(\"a \\\"b\\\"\")"},
      {"duration", AudioError::duration_exceeded(14400), "Maximum recording duration exceeded (14400s)",
       "DurationExceeded(14400)"},
      {"size", AudioError::file_size_limit_exceeded(209715201, 209715200),
       "File size exceeds limit (209715201 bytes > 209715200 bytes)",
       "FileSizeLimitExceeded(209715201, 209715200)"},
      {"unknown", AudioError::unknown("No recovery data found"), "Unknown error: No recovery data found",
       "Unknown(\"No recovery data found\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.display(), c.display);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

// The accepted forms are a lower-case name as a string, or an object with exactly one member whose
// value is null; the expected value of a failing case is never read.
TEST(AudioSourceTest, ReaderAcceptsStringsAndUnitObjectsOnly) {
  struct Case {
    const char* name;
    const char* json;
    bool ok;
    AudioSource expected;
  } cases[] = {
      {"microphone", R"("microphone")", true, AudioSource::Microphone},
      {"system object", R"({"system":null})", true, AudioSource::System},
      {"capital M", R"("Microphone")", false, {}},
      {"object with value", R"({"system":1})", false, {}},
      {"two members", R"({"microphone":null,"system":null})", false, {}},
      {"empty object", R"({})", false, {}},
      {"number", "3", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = parse_audio_source(Json::parse(c.json));
    ASSERT_EQ(r.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*r, c.expected);
    }
  }
  // The error for an unknown name lists both accepted names, while a value that is neither a
  // string nor an object gets a different message.
  auto bad = parse_audio_source(Json("Microphone"));
  EXPECT_NE(bad.error().find("microphone"), std::string::npos);
  EXPECT_NE(bad.error().find("system"), std::string::npos);
  EXPECT_NE(parse_audio_source(Json(3)).error().find("a string or a map"), std::string::npos);
}

// Several expected strings are not in alphabetical key order, so they match only if Json keeps
// members in insertion order.
TEST(WireTypesTest, JsonFormsKeepKeyOrder) {
  EXPECT_EQ(to_json(PermissionState{}).dump(), R"({"microphone":"granted","system_audio":"granted"})");
  EXPECT_EQ(
      to_json(RecordingProgress{3600, 10546, std::nullopt, 1700000000}).dump(),
      R"({"duration":3600,"estimatedSizeKb":10546,"durationWarning":null,"lastAutoSaveTime":1700000000})");
  // Aggregate order is path and isFilePath, then duration, sampleRate, channels, format,
  // hasSystemAudio and fileSizeBytes for the metadata.
  RecordingResult r{"/x/recording_1.ogg", true, {2, 16000, 1, "audio/ogg", false, 1234}};
  EXPECT_EQ(to_json(r).dump(),
            R"({"data":"/x/recording_1.ogg","isFilePath":true,"metadata":{"duration":2,"sampleRate":16000,)"
            R"("channels":1,"format":"audio/ogg","hasSystemAudio":false,"fileSizeBytes":1234}})");
  EXPECT_EQ(to_json(RecoveryInfo{"s1", std::nullopt, 5, 200, 2}).dump(),
            R"({"id":"s1","projectId":null,"duration":5,"savedAt":200,"chunkCount":2})");
  // An empty optional serialises as null, the same reply get_recovery_info gives when there is
  // nothing to offer.
  EXPECT_EQ(to_json(std::optional<RecoveryInfo>{}).dump(), "null");
  EXPECT_EQ(recording_capabilities_json().dump(),
            R"({"hasMicrophone":true,"hasSystemAudio":true,"canPause":true,"maxDurationSeconds":14400,)"
            R"("supportedFormats":["audio/ogg"],"limitations":[]})");
  // Wire names are snake case, while debug_list prints the enumerator names in brackets.
  EXPECT_EQ(wire_name(RecordingStatus::RequestingPermission), "requesting_permission");
  EXPECT_EQ(debug_list({AudioSource::Microphone, AudioSource::System}), "[Microphone, System]");
}

// OS is read on every call and not cached: unset, the version is empty; set, the version is its
// value.
TEST(WireTypesTest, PlatformInfoReadsOsEachCall) {
  ::unsetenv("OS");
  EXPECT_EQ(platform_info_json()["version"], "");
  ::setenv("OS", "Windows_NT", 1);
  Json info = platform_info_json();
  ::unsetenv("OS");
  // OS was unset before this check so that a failed expectation cannot leave it set for later
  // tests.
  EXPECT_EQ(info.dump(), R"({"platform":"desktop-windows","displayName":"Windows","version":"Windows_NT",)"
                         R"("isFullySupported":true,"isPartiallySupported":true,"limitations":[]})");
}

// Seventeen pushes into a queue that keeps sixteen drop the oldest, w1, so taking starts at w2,
// runs in push order and ends empty.
TEST(AudioWarningsTest, KeepsTheNewestSixteenOldestFirst) {
  AudioWarnings q;
  for (int i = 1; i <= 17; ++i) q.push("w" + std::to_string(i));
  EXPECT_EQ(q.size(), 16u);
  EXPECT_EQ(q.take_oldest(), "w2");
  for (int i = 3; i <= 17; ++i) EXPECT_EQ(q.take_oldest(), "w" + std::to_string(i));
  EXPECT_EQ(q.take_oldest(), std::nullopt);
}

TEST(AudioWarningsTest, ReportsEachWarningOnce) {
  // Stands in for the crash reporter and collects each captured message with its level.
  struct Recorder : CrashReporter {
    std::vector<std::pair<CrashLevel, std::string>> messages;
    void capture_message(CrashLevel l, std::string_view m) override {
      messages.emplace_back(l, std::string(m));
    }
    void add_breadcrumb(std::string_view, std::string_view) override {}
  };
  auto recorder = std::make_shared<Recorder>();
  AudioWarnings q;
  q.set_crash_reporter(recorder);
  // One unrecoverable push gives one Warning-level report and one queued message, which
  // take_oldest hands out once.
  q.push_unrecoverable();
  ASSERT_EQ(recorder->messages.size(), 1u);
  EXPECT_EQ(recorder->messages[0].first, CrashLevel::Warning);
  EXPECT_EQ(q.take_oldest(),
            "Some recorded audio could not be recovered \xE2\x80\x94 the saved recording may be incomplete.");
  EXPECT_EQ(q.take_oldest(), std::nullopt);
}

}  // namespace
}  // namespace quorvel::audio
