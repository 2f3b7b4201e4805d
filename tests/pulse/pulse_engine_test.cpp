// The recording engine on a real PulseAudio server, in real time: a tone in
// the default sink and speech in the default source end up in the saved Ogg
// file; a change of the default source restarts the microphone capture while
// the recording goes on; a server that stops mid-recording leaves warnings
// and a recording that still saves; a server without devices has each
// capture report that it found none.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio/engine_fixture.h"
#include "audio/ogg_reader.h"
#include "platform/audio/pulse_backend.h"
#include "pulse/pulse_test_support.h"
#include "support/tone_gaps.h"

namespace quorvel::audio {
namespace {

using namespace std::chrono_literals;
using testing_engine::FakeFreeSpace;
using testing_engine::RecordingCrash;
using testing_pulse::CountingBackend;
using testing_pulse::Playback;

// How long a test waits for a capture stream to open on the real server before failing.
constexpr auto kOpenDeadline = 10s;

// Runs the real-time engine on a PulseAudio backend wrapped in CountingBackend, so tests can wait
// until captures are really open before they play sound that must be recorded.
class PulseEngineTest : public ::testing::Test {
 protected:
  // Builds the engine with the system clock and sleeper and fakes for free space, keep-awake and
  // crash, then starts a recording of `sources` under the handle's lock.
  void start_engine(const std::string& server, std::vector<AudioSource> sources) {
    PulseOptions options;
    options.server = server;
    backend = std::make_shared<CountingBackend>(std::make_shared<PulseAudioBackend>(options));
    EngineDeps deps;
    deps.storage_dir = dir / "recordings";
    deps.clock = std::make_shared<SystemClock>();
    deps.sleeper = std::make_shared<SystemSleeper>();
    deps.free_space = std::make_shared<FakeFreeSpace>();
    deps.keep_awake = std::make_shared<RecordingSleepInhibitor>();
    deps.crash = std::make_shared<RecordingCrash>();
    deps.backend = backend;
    deps.warnings = &warnings;
    handle = EngineHandle::create(std::move(deps));
    std::unique_lock lock(handle->lock());
    // An ASSERT inside a void helper only leaves the helper; the calling test goes on, and its
    // later waits for opened captures fail.
    ASSERT_TRUE(handle->engine().start(sources, std::nullopt).ok());
  }

  // Stops the recording and decodes the saved file to 16 kHz mono.
  std::vector<float> stop_and_decode() {
    std::unique_lock lock(handle->lock());
    auto result = handle->engine().stop();
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().display());
    // On failure an empty vector comes back, so the caller's window counts come out 0 and fail
    // too.
    if (!result.ok()) return {};
    // result->data is the path of the saved Ogg file, read whole into memory before decoding.
    std::ifstream in(result->data, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return testing_ogg::decode_mono16k(testing_ogg::read_ogg(bytes));
  }

  // Drains the queue oldest first, so a second call returns only warnings pushed since the first.
  std::vector<std::string> queued_warnings() {
    std::vector<std::string> out;
    while (auto w = warnings.take_oldest()) out.push_back(*w);
    return out;
  }

  // Cancels any recording a failed assertion left running, so its captures stop before the
  // fixture's members are destroyed.
  void TearDown() override {
    if (handle) {
      std::unique_lock lock(handle->lock());
      handle->engine().cancel();
    }
  }

  quorvel::testing::TempDir dir;
  AudioWarnings warnings;
  std::shared_ptr<CountingBackend> backend;
  std::shared_ptr<EngineHandle> handle;
};

TEST_F(PulseEngineTest, ToneInTheSinkAndSpeechInTheSourceAreInTheSavedFile) {
  if (auto why = testing_pulse::pulse_skip_reason()) GTEST_SKIP() << *why;
  auto speech = testing_pulse::speak("The quarterly meeting starts now, please record the minutes.");
  if (!speech) GTEST_SKIP() << "espeak-ng: " << speech.error();

  start_engine("", {AudioSource::Microphone, AudioSource::System});
  // Both captures must be open before playing, since sound played earlier would not be in the
  // recording.
  ASSERT_TRUE(backend->wait_opened(EndpointFlow::Capture, 1, kOpenDeadline));
  ASSERT_TRUE(backend->wait_opened(EndpointFlow::RenderLoopback, 1, kOpenDeadline));

  // A 1000 Hz tone of 1.5 s at amplitude 0.4 into pv_sink, which the system-audio capture takes
  // through RenderLoopback.
  Playback tone("", "pv_sink", testing_pulse::kToneSpec, testing_pulse::tone_bytes(1000, 1.5, 0.4f));
  ASSERT_TRUE(tone.join().ok());
  Playback voice("", "pv_mic_sink", speech->spec, speech->bytes);
  ASSERT_TRUE(voice.join().ok());

  const auto mono = stop_and_decode();
  // Windows are 100 ms, so 8 windows need at least 0.8 s of the 1.5 s tone, and 5 speech windows
  // need 0.5 s of speech.
  EXPECT_GE(testing_pulse::windows_dominated_by(mono, 16000, 1000), 8) << "the tone is missing";
  EXPECT_GE(testing_pulse::speech_windows(mono, 16000, 1000), 5) << "the speech is missing";
  // A recording with no fault must queue no warning at all.
  EXPECT_EQ(queued_warnings(), std::vector<std::string>{});
}

// A continuous tone in each source for 5 minutes (QUORVEL_TEST_TONE_SECONDS
// changes the length): the saved file has no gap over 5 ms in either.
TEST_F(PulseEngineTest, ContinuousTonesInBothSourcesHaveNoGapInTheSavedFile) {
  if (auto why = testing_pulse::pulse_skip_reason()) GTEST_SKIP() << *why;
  double seconds = 300;
  if (const char* s = std::getenv("QUORVEL_TEST_TONE_SECONDS")) seconds = std::atof(s);
  constexpr double kMicHz = 500, kSystemHz = 1000;  // multiples of 500: separable envelopes

  start_engine("", {AudioSource::Microphone, AudioSource::System});
  ASSERT_TRUE(backend->wait_opened(EndpointFlow::Capture, 1, kOpenDeadline));
  ASSERT_TRUE(backend->wait_opened(EndpointFlow::RenderLoopback, 1, kOpenDeadline));
  Playback system("", "pv_sink", kSystemHz, seconds, 0.2f);
  // Both tones play at once on their own threads; the two joins wait until each has drained.
  Playback microphone("", "pv_mic_sink", kMicHz, seconds, 0.05f);
  ASSERT_TRUE(system.join().ok());
  ASSERT_TRUE(microphone.join().ok());
  const auto mono = stop_and_decode();

  for (double hz : {kMicHz, kSystemHz}) {
    SCOPED_TRACE(hz);
    // 0.005 s is the 5 ms gap limit; from_seconds and to_seconds bound the stretch where the tone
    // was found.
    const auto report = quorvel::testing::tone_gaps(mono, 16000, hz, 0.005);
    const double span = report.to_seconds - report.from_seconds;
    std::string gaps;
    for (const auto& g : report.gaps)
      gaps += fmt::format(" {:.1f} ms at {:.2f} s;", g.seconds * 1000, g.at_seconds);
    // Printed even on success, so a long run shows its gap rate per minute in the log.
    std::printf("%.0f Hz: %zu gap(s) over 5 ms in %.1f s (%.2f per minute)%s\n", hz, report.gaps.size(), span,
                span > 0 ? 60.0 * static_cast<double>(report.gaps.size()) / span : 0.0, gaps.c_str());
    // The tone must cover all but 2 s of what was played, for example more than 298 s of 300.
    EXPECT_GT(span, seconds - 2) << "the tone is missing from the recording";
    EXPECT_TRUE(report.gaps.empty()) << gaps;
  }
  EXPECT_EQ(queued_warnings(), std::vector<std::string>{});
}

// The recordings folder deleted between two recordings: the second one is
// saved all the same.
TEST_F(PulseEngineTest, ARecordingFolderDeletedBetweenRecordingsIsMadeAnew) {
  if (auto why = testing_pulse::pulse_skip_reason()) GTEST_SKIP() << *why;
  start_engine("", {AudioSource::System});
  // The first recording is stopped with no sound played; its decoded file must still hold samples.
  ASSERT_FALSE(stop_and_decode().empty());
  std::filesystem::remove_all(dir / "recordings");
  {
    std::unique_lock lock(handle->lock());
    ASSERT_TRUE(handle->engine().start({AudioSource::System}, std::nullopt).ok());
  }
  // 2 because the first recording already opened the loopback once.
  ASSERT_TRUE(backend->wait_opened(EndpointFlow::RenderLoopback, 2, kOpenDeadline));
  Playback tone("", "pv_sink", testing_pulse::kToneSpec, testing_pulse::tone_bytes(1000, 1.2, 0.4f));
  ASSERT_TRUE(tone.join().ok());
  const auto mono = stop_and_decode();
  EXPECT_GE(testing_pulse::windows_dominated_by(mono, 16000, 1000), 6) << "the tone is missing";
}

TEST_F(PulseEngineTest, ChangingTheDefaultSourceRestartsTheMicrophoneCapture) {
  if (auto why = testing_pulse::pulse_skip_reason()) GTEST_SKIP() << *why;
  struct RestoreDefault {
    // Puts pv_mic back as the default source even when an assertion ends the test early, so later
    // tests see the server as before.
    ~RestoreDefault() { (void)testing_pulse::run_command("pactl set-default-source pv_mic"); }
  } restore;

  start_engine("", {AudioSource::Microphone});
  ASSERT_TRUE(backend->wait_opened(EndpointFlow::Capture, 1, kOpenDeadline));
  Playback first("", "pv_mic_sink", testing_pulse::kToneSpec, testing_pulse::tone_bytes(600, 1.2, 0.4f));
  ASSERT_TRUE(first.join().ok());

  ASSERT_TRUE(testing_pulse::run_command("pactl set-default-source pv_mic2").ok());
  // 2 is the first open plus the restart that follows the change of default.
  ASSERT_TRUE(backend->wait_opened(EndpointFlow::Capture, 2, kOpenDeadline))
      << "no restart of the microphone";
  Playback second("", "pv_mic2_sink", testing_pulse::kToneSpec, testing_pulse::tone_bytes(1500, 1.2, 0.4f));
  ASSERT_TRUE(second.join().ok());

  {
    // A shared lock is enough to read the status.
    std::shared_lock lock(handle->lock());
    EXPECT_EQ(handle->engine().status(), RecordingStatus::Recording);
  }
  const auto mono = stop_and_decode();
  // Each 1.2 s tone must fill at least 6 windows, 0.6 s, so audio from before and after the
  // restart is in the file.
  EXPECT_GE(testing_pulse::windows_dominated_by(mono, 16000, 600), 6)
      << "audio of the first source is missing";
  EXPECT_GE(testing_pulse::windows_dominated_by(mono, 16000, 1500), 6)
      << "audio of the second source is missing";
  EXPECT_EQ(queued_warnings(), std::vector<std::string>{});
}

TEST_F(PulseEngineTest, AServerThatStopsLeavesWarningsAndARecordingThatSaves) {
  const char* server = std::getenv("QUORVEL_TEST_DISPOSABLE_PULSE_SERVER");
  const char* pid = std::getenv("QUORVEL_TEST_DISPOSABLE_PULSE_PID");
  // The test kills its server, so it runs only against a disposable one whose address and pid are
  // given.
  if (!server || !pid)
    GTEST_SKIP() << "no disposable PulseAudio server (scripts/suites/25-pulse.sh starts one)";
  if (auto why = testing_pulse::pulse_skip_reason(server)) GTEST_SKIP() << *why;

  start_engine(server, {AudioSource::Microphone, AudioSource::System});
  ASSERT_TRUE(backend->wait_opened(EndpointFlow::Capture, 1, kOpenDeadline));
  ASSERT_TRUE(backend->wait_opened(EndpointFlow::RenderLoopback, 1, kOpenDeadline));
  Playback tone(server, "pv_sink", testing_pulse::kToneSpec, testing_pulse::tone_bytes(1000, 1.2, 0.4f));
  ASSERT_TRUE(tone.join().ok());

  // Ends the server process by its pid while both captures run.
  ASSERT_EQ(::kill(static_cast<pid_t>(std::atol(pid)), SIGTERM), 0);
  // One warning per capture, waited for up to 10 s.
  ASSERT_TRUE(warnings.wait_for_pushed(2, 10000ms));

  auto queued = queued_warnings();
  // Sorted because the two captures fail in either order; "Microphone" sorts before
  // "System-audio".
  std::sort(queued.begin(), queued.end());
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_TRUE(queued[0].starts_with("Microphone capture failed: Recording error: ")) << queued[0];
  EXPECT_TRUE(queued[1].starts_with("System-audio capture failed: Recording error: ")) << queued[1];

  // The tone played before the kill must still be in the saved file.
  const auto mono = stop_and_decode();
  EXPECT_GE(testing_pulse::windows_dominated_by(mono, 16000, 1000), 6)
      << "what was recorded before is missing";
}

TEST_F(PulseEngineTest, AServerWithoutDevicesHasEachCaptureReportThatItFoundNone) {
  const char* server = std::getenv("QUORVEL_TEST_EMPTY_PULSE_SERVER");
  if (!server) GTEST_SKIP() << "no PulseAudio server without devices (scripts/suites/25-pulse.sh starts one)";
  if (auto why = testing_pulse::pulse_skip_reason(server)) GTEST_SKIP() << *why;

  PulseOptions options;
  options.server = server;
  PulseAudioBackend pulse(options);
  // The server answers even though it has no devices.
  EXPECT_TRUE(pulse.available());
  EXPECT_EQ(pulse.default_input_device_name(), std::nullopt);
  for (EndpointFlow flow : {EndpointFlow::Capture, EndpointFlow::RenderLoopback}) {
    auto opened = pulse.open_default(flow);
    ASSERT_FALSE(opened.ok());
    // Each flow reports device_not_found rather than an initialization error.
    EXPECT_EQ(opened.error(), AudioError::device_not_found());
  }

  // The engine is started all the same; each capture fails on its own and queues one warning.
  start_engine(server, {AudioSource::Microphone, AudioSource::System});
  ASSERT_TRUE(warnings.wait_for_pushed(2, 10000ms));
  auto queued = queued_warnings();
  std::sort(queued.begin(), queued.end());
  EXPECT_EQ(queued, (std::vector<std::string>{"Microphone capture failed: No audio input device found",
                                              "System-audio capture failed: No audio input device found"}));
  std::shared_lock lock(handle->lock());
  // With both captures failed the recording is still running.
  EXPECT_EQ(handle->engine().status(), RecordingStatus::Recording);
}

}  // namespace
}  // namespace quorvel::audio
