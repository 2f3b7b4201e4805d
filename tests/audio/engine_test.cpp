// The recording engine end to end with the synthetic backend: recording,
// pause and resume, the limits, keep-awake, chunks, and crash safety.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "audio/chunk_files.h"
#include "audio/durable_file.h"
#include "audio/session_file.h"
#include "engine_fixture.h"
#include "ogg_reader.h"

namespace quorvel::audio::testing_engine {
namespace {
namespace fs = std::filesystem;

// The same single-bin share as in the encoder tests, at the 16 kHz rate of decoded output. It is 1
// for a pure tone and lower as other energy is added.
double tone_share(const std::vector<float>& x, double freq) {
  double re = 0, im = 0, total = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    re += x[i] * std::cos(2 * std::numbers::pi * freq * i / 16000);
    im += x[i] * std::sin(2 * std::numbers::pi * freq * i / 16000);
    total += double(x[i]) * x[i];
  }
  return total > 0 ? 2 * (re * re + im * im) / (x.size() * total) : 0;
}

// Reads the saved file whole and decodes it to 16 kHz mono samples.
std::vector<float> decode_file(const std::string& path) {
  auto bytes = read_whole_file(path);
  EXPECT_TRUE(bytes.ok());
  std::vector<std::uint8_t> data(bytes->begin(), bytes->end());
  return testing_ogg::decode_mono16k(testing_ogg::read_ogg(data));
}

TEST_F(EngineTest, BothSourcesThroughPauseAndResumeWithoutThePausedSpan) {
  // While paused the system plays 1500 Hz: none of it may reach the file.
  auto script = two_tone_script();
  // The 1500 Hz span from 2 to 4 s of script time lines up with the two paused seconds below.
  script.system.timeline = {{0, 660, 0.2f}, {2.0, 1500, 0.5f}, {4.0, 660, 0.2f}};
  make(script);
  start({AudioSource::Microphone, AudioSource::System}, 2, "p1");
  run(2s, 3);
  ASSERT_TRUE(engine().pause().ok());
  // The clock jumps 2 s in one step while paused, and none of that time may count toward the
  // duration.
  clock->advance(2s);
  ASSERT_TRUE(engine().resume().ok());
  // The worker and both captures must be asleep again before more time is run.
  ASSERT_TRUE(clock->wait_for_sleepers(3));
  run(3s, 3);
  auto result = engine().stop();
  ASSERT_TRUE(result.ok()) << result.error().display();
  // 2 s before the pause plus 3 s after it.
  EXPECT_EQ(result->metadata.duration, 5u);
  EXPECT_TRUE(result->metadata.has_system_audio);
  EXPECT_EQ(engine().status(), RecordingStatus::Stopped);

  auto pcm = decode_file(result->data);
  EXPECT_NEAR(double(pcm.size()) / 16000.0, 5.0, 0.02);
  EXPECT_GT(tone_share(pcm, 440), 0.1);
  EXPECT_GT(tone_share(pcm, 660), 0.1);
  EXPECT_LT(tone_share(pcm, 1500), 0.01);
  // A successful stop leaves no chunks, no session file and no dot-prefixed temporary file in the
  // folder.
  EXPECT_TRUE(files("chunk_").empty());
  EXPECT_TRUE(files("session_").empty());
  EXPECT_TRUE(files(".").empty());
  // The reported size must match the file's real size on disk.
  EXPECT_EQ(fs::file_size(result->data), result->metadata.file_size_bytes);
}

TEST_F(EngineTest, AutoChunksEveryTenSecondsAndKeepsTheSessionFileCurrent) {
  start({AudioSource::Microphone}, 1, "p1");
  // Chunks are cut at 10 and 20 s; the 5 s after the second chunk are held only in memory.
  run(25s, 2);
  EXPECT_EQ(files("chunk_").size(), 2u);
  auto sessions = files("session_");
  ASSERT_EQ(sessions.size(), 1u);
  auto parsed = parse_session_file(*read_whole_file(folder() / sessions[0]));
  ASSERT_TRUE(parsed);
  // The session file was last rewritten with the 20 s chunk, so it says 20 while live progress
  // says 25.
  EXPECT_EQ(parsed->file.duration, 20u);
  EXPECT_EQ(parsed->file.project_id, "p1");
  // get_progress and the level meter reflect the live recording.
  EXPECT_EQ(engine().progress().duration, 25u);
  EXPECT_GT(engine().level().peak, 0);
}

TEST_F(EngineTest, StatusMachineRefusals) {
  // While idle, pause, resume and stop are each refused with not_recording.
  EXPECT_EQ(engine().pause().error(), AudioError::not_recording());
  EXPECT_EQ(engine().resume().error(), AudioError::not_recording());
  EXPECT_EQ(engine().stop().error(), AudioError::not_recording());
  start({AudioSource::Microphone}, 1, "p1");
  // A resume while recording and a second pause are refused the same way.
  EXPECT_EQ(engine().resume().error(), AudioError::not_recording());
  ASSERT_TRUE(engine().pause().ok());
  EXPECT_EQ(engine().pause().error(), AudioError::not_recording());
  // A refused start leaves the paused recording and its project alone.
  EXPECT_EQ(engine().start({AudioSource::Microphone}, "p2").error(), AudioError::already_recording());
  EXPECT_EQ(engine().status(), RecordingStatus::Paused);
  EXPECT_EQ(engine().snapshot().project_id, "p1");
  ASSERT_TRUE(engine().resume().ok());
  EXPECT_EQ(engine().resume().error(), AudioError::not_recording());
}

TEST_F(EngineTest, RefusesToStartOnALowVolume) {
  // One byte below 2 GiB is refused and exactly 2147483648 bytes is accepted, which pins the
  // free-space threshold of start.
  space->bytes = 2147483647;
  EXPECT_EQ(engine().start({AudioSource::Microphone}, "p1").error(), AudioError::storage_full());
  EXPECT_EQ(engine().status(), RecordingStatus::Idle);
  // A refused start writes no session file.
  EXPECT_TRUE(files("session_").empty());
  space->bytes = 2147483648;
  start({AudioSource::Microphone}, 1);
  EXPECT_EQ(engine().status(), RecordingStatus::Recording);
}

TEST_F(EngineTest, StopsAtTheMaximumLengthAndStopStillSaves) {
  // With no sources, only the worker thread sleeps on the clock.
  start({}, 0);
  // 14399 s is one second short of 14400 s (four hours). Progress already shows the warning text,
  // but no warning has been pushed yet.
  clock->advance(std::chrono::seconds(14399));
  ASSERT_TRUE(clock->wait_for_sleepers(1));
  EXPECT_EQ(warnings.pushed(), 0u);
  EXPECT_EQ(engine().progress().duration_warning, "Recording will stop in about 1 min");
  clock->advance(1s);
  // The last second pushes the max-length warning once, yet the status stays Recording and a stop
  // still saves.
  ASSERT_TRUE(warnings.wait_for_pushed(1, std::chrono::seconds(10)));
  EXPECT_EQ(warnings.take_oldest(), MAX_LENGTH_WARNING);
  EXPECT_EQ(engine().status(), RecordingStatus::Recording);
  auto result = engine().stop();
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->metadata.duration, 0u);  // no source: the file holds no audio
  // Progress counts elapsed clock time, not audio written.
  EXPECT_GE(engine().progress().duration, 14400u);
  EXPECT_EQ(warnings.pushed(), 1u);
}

// The saved file's duration is the audio it holds; get_progress stops counting
// when the recording stops.
TEST_F(EngineTest, DurationIsTheAudioWrittenAndProgressStopsWithTheRecording) {
  auto script = two_tone_script();
  // The microphone dies just after 5 s, so only 5 s of audio reach the file while the recording
  // clock keeps running.
  script.microphone.fail_after_seconds = 5.005;  // the capture dies after 5 s
  make(script);
  start({AudioSource::Microphone}, 1);
  run(5s, 2);
  run(20ms, 1);  // the capture ends at its next read
  ASSERT_TRUE(warnings.wait_for_pushed(1, std::chrono::seconds(10)));
  // From here only the worker thread sleeps on the clock. 5 s + 20 ms + (9 s − 20 ms) = 14 s in
  // all.
  run(9s - 20ms, 1);
  EXPECT_EQ(engine().progress().duration, 14u);
  auto result = engine().stop();
  ASSERT_TRUE(result.ok()) << result.error().display();
  EXPECT_EQ(result->metadata.duration, 5u);
  EXPECT_NEAR(static_cast<double>(decode_file(result->data).size()) / 16000, 5.0, 0.03);
  // Time after the stop is not counted by either progress call.
  clock->advance(30s);
  EXPECT_EQ(engine().progress().duration, 14u);
  EXPECT_EQ(engine().progress_from_snapshot().duration, 14u);

  // Stopped from a pause: the pause stays uncounted after the stop too.
  make();
  start({AudioSource::Microphone}, 1);
  run(3s, 2);
  ASSERT_TRUE(engine().pause().ok());
  clock->advance(4s);
  ASSERT_TRUE(engine().stop().ok());
  // 3 s were recorded and then 4 s paused before the stop, so progress stays at 3.
  clock->advance(10s);
  EXPECT_EQ(engine().progress().duration, 3u);
}

TEST_F(EngineTest, OversizedRecordingFailsAndStaysRecoverableWithItsTail) {
  EngineLimits limits;
  // 100 bytes is far below any 3 s encoding, so stop must fail the size check.
  limits.max_output_bytes = 100;
  make(two_tone_script(), limits);
  start({AudioSource::Microphone}, 1, "p1");
  run(3s, 2);
  auto result = engine().stop();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), AudioError::Kind::FileSizeLimitExceeded);
  // The 18-character text "bytes > 100 bytes)" must end the message.
  EXPECT_EQ(result.error().display().find("bytes > 100 bytes)"), result.error().display().size() - 18);
  EXPECT_EQ(engine().status(), RecordingStatus::Stopped);
  EXPECT_TRUE(files("recording_").empty());
  EXPECT_TRUE(files(".").empty());  // no temporary file left behind
  auto info = engine().recovery_info(std::string("p1"));
  ASSERT_TRUE(info);
  // The tail not yet chunked at 3 s was written out as the only chunk.
  EXPECT_EQ(info->chunk_count, 1u);  // the in-memory tail went to disk
  auto recovered = engine().recover_session(info->id);
  ASSERT_TRUE(recovered.ok());
  EXPECT_EQ(recovered->metadata.duration, 3u);
  EXPECT_FALSE(recovered->metadata.has_system_audio);
  // A successful recovery removes its chunks.
  EXPECT_TRUE(files("chunk_").empty());
}

TEST_F(EngineTest, StopWithAnUnreadableChunkSavesTheRestAndSaysAudioIsMissing) {
  start({AudioSource::Microphone}, 1);
  run(25s, 2);
  auto chunks = files("chunk_");
  ASSERT_EQ(chunks.size(), 2u);
  // The first 10 s can no longer be read.
  fs::remove(folder() / chunks[0]);
  fs::create_directory(folder() / chunks[0]);
  auto result = engine().stop();
  ASSERT_TRUE(result.ok()) << result.error().display();
  // 25 s recorded minus the lost 10 s chunk.
  EXPECT_EQ(result->metadata.duration, 15u);  // what the file holds
  const auto audio = decode_file(result->data);
  EXPECT_NEAR(static_cast<double>(audio.size()) / 16000, 15.0, 0.1);
  // The loss is reported once to crash reports and once as a warning, and after that the warning
  // queue is empty.
  EXPECT_EQ(crash->messages, (std::vector<std::string>{"1 persisted chunk(s) unreadable during stop"}));
  EXPECT_EQ(warnings.take_oldest(), std::string(UNRECOVERABLE_AUDIO_WARNING));
  EXPECT_EQ(warnings.take_oldest(), std::nullopt);
}

TEST_F(EngineTest, KeepAwakeHeldWhileLive) {
  start({AudioSource::Microphone}, 1);
  // Start makes exactly one keep-awake request, with this reason and app id.
  ASSERT_EQ(awake->requests().size(), 1u);
  EXPECT_EQ(awake->requests()[0].reason, "Quorvel is recording audio");
  EXPECT_EQ(awake->requests()[0].app_id, "com.ostrany.quorvel");
  ASSERT_TRUE(engine().pause().ok());
  // Pause keeps the request held; stop releases it exactly once.
  EXPECT_TRUE(awake->held());
  ASSERT_TRUE(engine().stop().ok());
  EXPECT_FALSE(awake->held());
  EXPECT_EQ(awake->releases(), 1);
  // A refused keep-awake request does not block the start.
  awake->set_refuse(true);
  start({AudioSource::Microphone}, 1);  // refused: the recording goes on
  EXPECT_EQ(engine().status(), RecordingStatus::Recording);
}

TEST_F(EngineTest, MissingSystemDeviceIsAWarningAndTheMicrophoneGoesOn) {
  auto script = two_tone_script();
  script.system.present = false;
  make(script);
  // Even with no system device the start succeeds, and the failure arrives as a warning.
  ASSERT_TRUE(engine().start({AudioSource::Microphone, AudioSource::System}, std::nullopt).ok());
  ASSERT_TRUE(warnings.wait_for_pushed(1, std::chrono::seconds(10)));
  EXPECT_EQ(warnings.take_oldest(), "System-audio capture failed: No audio input device found");
  // Two sleepers, the worker and the microphone, because the system capture never started.
  ASSERT_TRUE(clock->wait_for_sleepers(2));
  run(1s, 2);
  auto result = engine().stop();
  ASSERT_TRUE(result.ok());
  EXPECT_FALSE(result->metadata.has_system_audio);
  // The mix holds the microphone alone, so the 440 Hz tone carries most of the energy.
  EXPECT_GT(tone_share(decode_file(result->data), 440), 0.5);
}

TEST_F(EngineTest, DefaultDeviceChangeRestartsTheMicrophone) {
  start({AudioSource::Microphone}, 1);
  // Renaming the default capture device must make the engine open the microphone again.
  backend->update(EndpointFlow::Capture, [](SyntheticEndpoint& e) { e.device_name = "Mic B"; });
  ASSERT_EQ(backend->opened(EndpointFlow::Capture), 1);
  // Steps the clock 20 ms at a time, at most 50 steps (1 s), until a second open is seen. Between
  // steps it waits for both threads to sleep, so no step passes while a thread is busy.
  for (int i = 0; i < 50 && backend->opened(EndpointFlow::Capture) < 2; ++i) {
    clock->advance(20ms);
    if (!backend->wait_opened(EndpointFlow::Capture, 2, 0ms)) {
      ASSERT_TRUE(clock->wait_for_sleepers(2));
    }
  }
  EXPECT_TRUE(backend->wait_opened(EndpointFlow::Capture, 2, std::chrono::seconds(10)));
  // A removed device changes nothing.
  backend->update(EndpointFlow::Capture, [](SyntheticEndpoint& e) { e.present = false; });
  {
    // restart_microphone is called with the engine lock held exclusively, and with no device
    // present it still reports success.
    std::unique_lock lock(handle->lock());
    EXPECT_TRUE(engine().restart_microphone().ok());
  }
}

TEST_F(EngineTest, SaveChunkAndCancel) {
  // While idle, saving succeeds but writes no file at all.
  EXPECT_TRUE(engine().save_recovery_chunk().ok());  // idle: nothing
  EXPECT_TRUE(files("").empty());
  start({AudioSource::Microphone}, 1);
  run(1s, 2);
  ASSERT_TRUE(engine().save_recovery_chunk().ok());
  EXPECT_EQ(files("chunk_").size(), 1u);
  run(500ms, 2);
  ASSERT_TRUE(engine().pause().ok());
  // While paused, the chunk holds what was mixed since the last save. The next save finds nothing
  // pending and writes no file.
  ASSERT_TRUE(engine().save_recovery_chunk().ok());  // what was mixed since
  ASSERT_TRUE(engine().save_recovery_chunk().ok());  // nothing pending: no chunk
  EXPECT_EQ(files("chunk_").size(), 2u);
  auto progress = engine().progress();
  // The last save time is the clock's current Unix seconds.
  EXPECT_EQ(progress.last_auto_save_time, clock->unix_seconds());
  // Cancel returns to Idle and deletes the chunks and the session file.
  engine().cancel();
  EXPECT_EQ(engine().status(), RecordingStatus::Idle);
  EXPECT_TRUE(files("chunk_").empty());
  EXPECT_TRUE(files("session_").empty());
}

TEST_F(EngineTest, SessionFileThatCannotBeRewrittenLeavesTheChunksRecoverable) {
  start({AudioSource::Microphone}, 1, "p1");
  run(1500ms, 2);
  auto sessions = files("session_");
  ASSERT_EQ(sessions.size(), 1u);
  // Strips "session_" (8 characters) and ".json" (5), leaving size − 13 characters.
  const std::string id = sessions[0].substr(8, sessions[0].size() - 13);
  // The temporary session file's name is taken by a folder: every rewrite fails.
  fs::create_directory(folder() / session_temp_file_name(id));
  const auto saved_before = engine().progress().last_auto_save_time;
  run(2s, 2);
  auto saved = engine().save_recovery_chunk();
  // The chunk write stays on disk; the session rewrite fails, so the last save time does not move.
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().display(), "Recording error: Is a directory (os error 21)");
  EXPECT_EQ(files("chunk_").size(), 1u);  // the chunk stays written
  EXPECT_EQ(engine().progress().last_auto_save_time, saved_before);
  run(500ms, 2);
  // stop_for_recovery fails the same way but still ends the recording: it goes Idle, releases
  // keep-awake and writes a second chunk.
  auto kept = engine().stop_for_recovery();
  ASSERT_FALSE(kept.ok());
  EXPECT_EQ(kept.error().display(), "Recording error: Is a directory (os error 21)");
  EXPECT_EQ(engine().status(), RecordingStatus::Idle);  // idle all the same
  EXPECT_EQ(files("chunk_").size(), 2u);                // with its last chunk
  EXPECT_FALSE(awake->held());
  // The session file written at start is enough to find the session and both of its chunks.
  auto info = engine().recovery_info(std::string("p1"));  // the session file of the start
  ASSERT_TRUE(info);
  EXPECT_EQ(info->id, id);
  EXPECT_EQ(info->chunk_count, 2u);
}

TEST_F(EngineTest, StopForRecoveryKeepsTheSessionForTheNextEngine) {
  // While idle there is nothing to keep, so the value is false.
  EXPECT_EQ(engine().stop_for_recovery().value(), false);
  start({AudioSource::Microphone}, 1, "p1");
  run(2500ms, 2);
  // The live session is never offered, even though its files are on disk.
  EXPECT_FALSE(engine().recovery_info(std::nullopt));  // the live session is never offered
  ASSERT_EQ(engine().stop_for_recovery().value(), true);
  EXPECT_EQ(engine().status(), RecordingStatus::Idle);
  EXPECT_FALSE(awake->held());
  // A new engine over the same folder finds the kept session.
  make();  // a new engine over the same folder
  auto info = engine().recovery_info(std::string("p1"));
  ASSERT_TRUE(info);
  // 2.5 s recorded counts as 2 whole seconds.
  EXPECT_EQ(info->duration, 2u);
  auto recovered = engine().recover_session(info->id);
  ASSERT_TRUE(recovered.ok());
  EXPECT_EQ(recovered->metadata.duration, 2u);
  // The recovered file's path contains "recovered_". A second recovery of the same id finds no
  // data.
  EXPECT_TRUE(recovered->data.find("recovered_") != std::string::npos);
  EXPECT_EQ(engine().recover_session(info->id).error(), AudioError::unknown("No recovery data found"));
}

TEST_F(EngineTest, LiveSessionCannotBeRecoveredOrDismissed) {
  start({AudioSource::Microphone}, 1);
  const std::string id = *engine().snapshot().session_id;
  // Both calls are refused while the session runs, and its session file stays in place.
  EXPECT_EQ(engine().recover_session(id).error().display(), "Unknown error: This recording is still running");
  EXPECT_EQ(engine().dismiss_recovery(id).error().display(),
            "Unknown error: This recording is still running");
  EXPECT_EQ(files("session_").size(), 1u);
  // Dismissing an unknown id succeeds.
  EXPECT_TRUE(engine().dismiss_recovery("no-such-session").ok());
}

// The process is killed in the middle of a recording; its chunks are all
// that is left, and a new engine recovers them.
TEST_F(EngineTest, SurvivesSigkillMidRecording) {
  // Once 25 s have run, the child writes one byte to this pipe, so the kill lands mid-recording
  // with chunks from 10 and 20 s on disk.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    // The child builds its own engine and threads after the fork.
    make();
    if (!engine().start({AudioSource::Microphone, AudioSource::System}, std::string("p1")).ok()) ::_exit(2);
    if (!clock->wait_for_sleepers(3) || !clock->run_for(25s, 20ms, 3)) ::_exit(3);
    const char byte = 'x';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(4);
    for (;;) ::pause();  // recording goes on until the kill
  }
  ::close(ready[1]);
  char byte = 0;
  // Blocks until the child reports 25 s recorded.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  // The child must have died from the signal, not exited.
  ASSERT_TRUE(WIFSIGNALED(status));

  make();
  auto info = engine().recovery_info(std::string("p1"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->project_id, "p1");
  auto recovered = engine().recover_session(info->id);
  ASSERT_TRUE(recovered.ok()) << recovered.error().display();
  // Audio after the last chunk dies with the process, so the recovered duration may fall short of
  // 25 s, by at most one 10 s chunk interval.
  EXPECT_GE(recovered->metadata.duration, 25u - 10u);
  auto pcm = decode_file(recovered->data);
  // Both sources' tones must be in the recovered mix.
  EXPECT_GT(tone_share(pcm, 440), 0.1);
  EXPECT_GT(tone_share(pcm, 660), 0.1);
}

TEST_F(EngineTest, CloseGuardCountsABusyEngineAsActive) {
  EXPECT_FALSE(is_recording_active(*handle));
  start({AudioSource::Microphone}, 1);
  EXPECT_TRUE(is_recording_active(*handle));
  // After the cancel the engine is idle, but it still counts as active while another thread holds
  // its lock exclusively.
  engine().cancel();
  {
    ExclusiveHolder writer(handle->lock());  // e.g. a stop encoding
    EXPECT_TRUE(is_recording_active(*handle));
  }
  // Once the lock is free, the idle engine counts as inactive.
  EXPECT_FALSE(is_recording_active(*handle));
}

TEST_F(EngineTest, PreserveLiveRecordingKeepsItForRecovery) {
  start({AudioSource::Microphone}, 1, "p9");
  run(1s, 2);
  // Ends the live recording but keeps its files, so the session is then offered for recovery with
  // its project.
  preserve_live_recording(*handle, "app exit");
  EXPECT_EQ(engine().status(), RecordingStatus::Idle);
  auto info = engine().recovery_info(std::nullopt);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->project_id, "p9");
  preserve_live_recording(*handle, "window closed");  // nothing live: nothing happens
}

}  // namespace
}  // namespace quorvel::audio::testing_engine
