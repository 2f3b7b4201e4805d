// The recording command bodies, called as the dispatcher calls them.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "audio/chunk_files.h"
#include "audio/recordings_dir.h"
#include "commands/recording.h"
#include "engine_fixture.h"
#include "platform/app.h"
#include "support/command_rows.h"

namespace quorvel::audio::testing_engine {
namespace {
namespace fs = std::filesystem;
using commands::CommandArgs;
using commands::Outcome;

// A window that succeeds at everything and counts close calls, so the close test can see that
// exactly one close reached it.
struct FakeWindow : Window {
  int closes = 0;
  std::string label() const override { return "main"; }
  Status<> show() override { return {}; }
  Status<> hide() override { return {}; }
  Status<> unminimize() override { return {}; }
  Status<> set_focus() override { return {}; }
  Result<bool> is_visible() override { return true; }
  Result<bool> is_fullscreen() override { return false; }
  Status<> set_fullscreen(bool) override { return {}; }
  Status<> close() override {
    ++closes;
    return {};
  }
};

// A shell without effects whose only window is main, and only once main is set; until then window
// returns null, which close_main_window has to handle.
struct MiniShell : Shell {
  std::shared_ptr<FakeWindow> main;
  std::shared_ptr<Window> window(std::string_view label) override {
    return label == "main" ? std::static_pointer_cast<Window>(main) : nullptr;
  }
  Status<> emit(std::string_view, const Json&) override { return {}; }
  Status<> set_app_menu(const MenuSpec&) override { return {}; }
  Status<> set_tray(const TraySpec&) override { return {}; }
  Status<> register_deep_link_schemes(const std::vector<std::string>&) override { return {}; }
  Status<> open_url(const std::string&) override { return {}; }
  Status<> reveal_path(const fs::path&) override { return {}; }
  std::optional<fs::path> app_data_dir() override { return std::nullopt; }
  void exit(int) override {}
  void restart() override {}
  Status<> open_auth_window(const std::string&) override { return {}; }
  void close_auth_window() override {}
};

// Runs the recording command bodies against the fixture's engine, with APPDATA pointed at a
// temporary folder.
class RecordingCommandsTest : public EngineTest {
 protected:
  void SetUp() override {
    ::setenv("APPDATA", dir.path().c_str(), 1);
    storage = recordings_dir();
    make();
    // The init-capture copies handle as it is at this point; the bodies reach the engine through
    // this getter and push warnings into the fixture's queue.
    bodies = quorvel::testing::bodies_by_name(
        commands::recording_commands({[h = handle] { return h; }, &warnings}));
  }
  void TearDown() override {
    // The engine is torn down while APPDATA still points at the test folder.
    EngineTest::TearDown();
    ::unsetenv("APPDATA");
  }
  // Builds arguments as the dispatcher would, with this app and a null third argument, then runs
  // the named body; bodies.at throws for a name that was never registered.
  Outcome call(const std::string& name, std::vector<std::pair<std::string, commands::ArgValue>> values = {}) {
    CommandArgs args(name, &app, nullptr);
    for (auto& [k, v] : values) args.set(k, v);
    return bodies.at(name)(args);
  }
  // Empty for non-error outcomes, so comparing it with an expected message fails cleanly instead
  // of throwing when a call succeeds.
  static std::string error_text(const Outcome& o) {
    return o.kind == Outcome::Kind::Error ? o.json.get<std::string>() : "";
  }

  std::map<std::string, commands::CommandBody> bodies;
  MiniShell shell;
  Runtime runtime{1, 1};
  NullCrashReporter null_crash;
  // Members are built in declaration order, so shell, runtime and null_crash already exist when
  // app takes them.
  App app{shell, runtime, null_crash};
};

TEST_F(RecordingCommandsTest, RegistersEveryRecordingCommand) {
  // A count of 23 together with each of the 23 names below pins the set exactly: nothing missing
  // and nothing extra.
  EXPECT_EQ(bodies.size(), 23u);
  for (const char* name : {"get_status",
                           "get_progress",
                           "get_audio_level",
                           "get_capabilities",
                           "check_permissions",
                           "get_platform_info",
                           "get_recovery_info",
                           "get_system_audio_capturing",
                           "request_permissions",
                           "start_recording",
                           "pause_recording",
                           "resume_recording",
                           "stop_recording",
                           "cancel_recording",
                           "save_chunk",
                           "restart_microphone_capture",
                           "stop_recording_for_recovery",
                           "recover_session",
                           "dismiss_recovery",
                           "close_main_window",
                           "read_recording_file",
                           "delete_recording_file",
                           "get_capture_error"})
    EXPECT_TRUE(bodies.count(name)) << name;
}

// One full cycle: idle, permissions, a start with both sources, one second of audio, a stop, then
// reading back the file the stop reports.
TEST_F(RecordingCommandsTest, RecordingRoundTripThroughTheCommands) {
  EXPECT_EQ(call("get_status").json, "idle");
  EXPECT_EQ(call("get_system_audio_capturing").json, false);
  EXPECT_EQ(call("request_permissions", {{"sources", std::vector<std::string>{"microphone"}}}).json.dump(),
            R"({"microphone":"granted","system_audio":"granted"})");
  auto started = call("start_recording", {{"sources", std::vector<std::string>{"microphone", "system"}},
                                          {"projectId", std::optional<std::string>("p1")}});
  ASSERT_EQ(started.kind, Outcome::Kind::Json) << started.json.dump();
  // Time is advanced only once three sleepers wait on the test clock; run then moves it on by one
  // second.
  ASSERT_TRUE(clock->wait_for_sleepers(3));
  run(1s, 3);
  EXPECT_EQ(call("get_status").json, "recording");
  // request_permissions during a live recording leaves it live.
  call("request_permissions", {{"sources", std::vector<std::string>{}}});
  EXPECT_EQ(call("get_status").json, "recording");
  // A second start while recording fails with an error and leaves the live recording in place.
  EXPECT_EQ(error_text(call("start_recording", {{"sources", std::vector<std::string>{"microphone"}},
                                                {"projectId", std::optional<std::string>()}})),
            "Already recording");
  EXPECT_EQ(call("get_progress").json["duration"], 1);
  // A positive peak shows that captured samples reached the meter.
  EXPECT_GT(call("get_audio_level").json["peak"].get<int>(), 0);
  auto stopped = call("stop_recording");
  ASSERT_EQ(stopped.kind, Outcome::Kind::Json) << stopped.json.dump();
  EXPECT_EQ(stopped.json["metadata"]["duration"], 1);
  EXPECT_EQ(call("get_status").json, "stopped");
  // After a recording with system among its sources has stopped, the flag reads true, where before
  // the start it read false.
  EXPECT_EQ(call("get_system_audio_capturing").json, true);

  auto bytes = call("read_recording_file", {{"filePath", stopped.json["data"].get<std::string>()}});
  ASSERT_EQ(bytes.kind, Outcome::Kind::Bytes);
  // The bytes read back must match the size the stop reported.
  EXPECT_EQ(bytes.bytes.size(), stopped.json["metadata"]["fileSizeBytes"].get<std::size_t>());
  EXPECT_EQ(error_text(call("pause_recording")), "Recording not active");
  EXPECT_EQ(call("get_capture_error").json, nullptr);
}

// Holds the engine lock exclusively, as an encoding stop would, and checks that every read-only
// query still answers with current values instead of waiting for the holder.
TEST_F(RecordingCommandsTest, QueriesDoNotWaitForAnExclusiveHolder) {
  start({AudioSource::Microphone}, 1, "p1");
  run(2s, 2);
  ExclusiveHolder writer(handle->lock());  // as a stop that is encoding
  EXPECT_EQ(call("get_status").json, "recording");
  EXPECT_EQ(call("get_progress").json["duration"], 2);
  EXPECT_EQ(call("get_system_audio_capturing").json, false);
  EXPECT_EQ(call("get_recovery_info", {{"projectId", std::optional<std::string>()}}).json, nullptr);
  EXPECT_EQ(call("get_capabilities").json["maxDurationSeconds"], 14400);
  EXPECT_TRUE(is_recording_active(*handle));
  writer.release();
  engine().cancel();
}

// Missing paths, inside or outside the folder, get a null reply; existing paths that are not ogg
// files inside the folder are refused and kept; ogg files in any letter case are removed.
TEST_F(RecordingCommandsTest, DeleteRecordingFileRules) {
  fs::create_directories(folder() / "sub");
  for (const char* n : {"a.ogg", "b.OGG", "c.bin", "s.json"}) std::ofstream(folder() / n) << "x";
  std::ofstream(dir / "outside.ogg") << "x";
  struct Case {
    const char* name;
    fs::path path;
    const char* error;  // nullptr: null reply
    bool gone;
  } cases[] = {
      {"missing inside", folder() / "none.ogg", nullptr, false},
      {"missing outside", dir / "none.ogg", nullptr, false},
      {"recording", folder() / "a.ogg", nullptr, true},
      {"capital extension", folder() / "b.OGG", nullptr, true},
      {"chunk", folder() / "c.bin", "Access denied: not a recording in the recordings directory", false},
      {"session file", folder() / "s.json", "Access denied: not a recording in the recordings directory",
       false},
      {"the folder", folder(), "Access denied: not a recording in the recordings directory", false},
      {"a sub-folder", folder() / "sub", "Access denied: not a recording in the recordings directory", false},
      {"outside", dir / "outside.ogg", "Access denied: not a recording in the recordings directory", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = call("delete_recording_file", {{"filePath", c.path.string()}});
    if (c.error) {
      EXPECT_EQ(error_text(out), c.error);
      // A refused delete must leave the path on disk.
      EXPECT_TRUE(fs::exists(c.path));
    } else {
      EXPECT_EQ(out.kind, Outcome::Kind::Json);
      EXPECT_FALSE(fs::exists(c.path));
    }
  }
}

// Reading accepts more than deleting does: a chunk .bin inside comes back byte for byte, while a
// dot-dot escape and a link to a file outside are refused by where they resolve.
TEST_F(RecordingCommandsTest, ReadRecordingFileGuards) {
  std::ofstream(folder() / "chunk_x_1.bin") << "abc";
  std::ofstream(dir / "secret.txt") << "no";
  fs::create_symlink(dir / "secret.txt", folder() / "link.ogg");
  auto chunk = call("read_recording_file", {{"filePath", (folder() / "chunk_x_1.bin").string()}});
  ASSERT_EQ(chunk.kind, Outcome::Kind::Bytes);
  EXPECT_EQ(chunk.bytes, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(error_text(call("read_recording_file",
                            {{"filePath", (folder() / ".." / ".." / "secret.txt").string()}})),
            "Access denied: path is outside the recordings directory");
  EXPECT_EQ(error_text(call("read_recording_file", {{"filePath", (folder() / "link.ogg").string()}})),
            "Access denied: path is outside the recordings directory");
  EXPECT_EQ(error_text(call("read_recording_file", {{"filePath", (folder() / "gone.ogg").string()}})),
            "Failed to read recording file: No such file or directory (os error 2)");
}

// Using the file a.ogg as if it were a folder makes the delete fail with the OS error text for Not
// a directory.
TEST_F(RecordingCommandsTest, DeleteRecordingFileFailuresCarryTheSystemError) {
  std::ofstream(folder() / "a.ogg") << "x";
  EXPECT_EQ(
      error_text(call("delete_recording_file", {{"filePath", (folder() / "a.ogg" / "x.ogg").string()}})),
      "Failed to delete recording file: Not a directory (os error 20)");
  std::ofstream(dir / "elsewhere.ogg") << "x";
  // With the folder gone, a delete anywhere reports the folder unavailable and leaves the outside
  // file untouched.
  fs::remove_all(folder());
  EXPECT_EQ(error_text(call("delete_recording_file", {{"filePath", (dir / "elsewhere.ogg").string()}})),
            "Recordings directory unavailable: No such file or directory (os error 2)");
  EXPECT_TRUE(fs::exists(dir / "elsewhere.ogg"));
}

// Closing the main window ends the recording as a recovery session: status is idle even when no
// window exists, the saved session holds one chunk, and dismissing it leaves nothing to offer.
TEST_F(RecordingCommandsTest, CloseMainWindowKeepsTheRecording) {
  start({AudioSource::Microphone}, 1, "p1");
  run(1s, 2);
  EXPECT_EQ(call("close_main_window").kind, Outcome::Kind::Json);  // no window: null
  EXPECT_EQ(call("get_status").json, "idle");
  // With a window present, exactly one close reaches it.
  shell.main = std::make_shared<FakeWindow>();
  EXPECT_EQ(call("close_main_window").kind, Outcome::Kind::Json);
  EXPECT_EQ(shell.main->closes, 1);
  auto info = call("get_recovery_info", {{"projectId", std::optional<std::string>("p1")}});
  ASSERT_TRUE(info.json.is_object());
  EXPECT_EQ(info.json["chunkCount"], 1);
  auto dismissed = call("dismiss_recovery", {{"sessionId", info.json["id"].get<std::string>()}});
  EXPECT_EQ(dismissed.kind, Outcome::Kind::Json);
  EXPECT_EQ(call("get_recovery_info", {{"projectId", std::optional<std::string>()}}).json, nullptr);
}

// While a recovery works on a session (here it waits on a chunk that is a
// pipe), get_recovery_info offers another session, never that one.
TEST_F(RecordingCommandsTest, ASessionBeingRecoveredIsNotOffered) {
  // Writes a session file with the given savedAt; the doubled braces in the format string come out
  // as literal braces.
  auto session = [&](const std::string& id, int saved_at) {
    std::ofstream(folder() / fmt::format("session_{}.json", id))
        << fmt::format(R"({{"duration":1,"projectId":null,"savedAt":{},"sessionId":"{}"}})", saved_at, id);
  };
  session("older", 100);
  const float samples[] = {0.1f, 0.1f};
  ASSERT_TRUE(write_chunk_file(folder() / chunk_file_name("older", 1), samples).ok());
  session("newer", 200);
  // The newer session's chunk is a FIFO, so a recovery of it blocks in the read until data is
  // written and the writer closes.
  const fs::path pipe = folder() / chunk_file_name("newer", 1);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto offered = [&] {
    return call("get_recovery_info", {{"projectId", std::optional<std::string>()}}).json;
  };
  // newer has the later savedAt, so it is offered while nothing is working on it.
  ASSERT_EQ(offered()["id"], "newer");

  // The recovery runs on its own thread because it blocks on the FIFO.
  std::thread recovery([&] {
    auto out = call("recover_session", {{"sessionId", std::string("newer")}});
    EXPECT_EQ(out.kind, Outcome::Kind::Json) << out.json.dump();
  });
  // The recovery is reading the pipe once a writer can open it.
  int writer = -1;
  // Opening a FIFO for writing with O_NONBLOCK fails until a reader has it open, so success here
  // shows the recovery is in its read; the loop gives up after about 10000 tries 1 ms apart.
  for (int i = 0; i < 10000 && writer < 0; ++i) {
    writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GE(writer, 0) << "the recovery never read the chunk";
  // Both queries made during the recovery skip newer and offer older.
  EXPECT_EQ(offered()["id"], "older");
  EXPECT_EQ(offered()["id"], "older");
  ::fcntl(writer, F_SETFL, 0);
  const std::vector<float> second(96000, 0.1f);  // 1 s of 48 kHz stereo
  // With O_NONBLOCK cleared, this write of 96000 floats × 4 bytes = 384000 bytes waits until the
  // recovery has read all of it instead of returning short when the pipe buffer fills.
  ASSERT_EQ(::write(writer, second.data(), second.size() * 4), static_cast<ssize_t>(second.size() * 4));
  ::close(writer);
  // Closing the writer gives the reader end of file, so the recovery can finish before the join.
  recovery.join();
  // After the recovery, older is still the one offered and exactly one recovered file exists.
  EXPECT_EQ(offered()["id"], "older");
  EXPECT_EQ(files("recovered_").size(), 1u);
}

// A warning is handed out by the first query and is gone by the second.
TEST_F(RecordingCommandsTest, CaptureErrorHandsOutEachWarningOnce) {
  warnings.push("Microphone capture failed: x");
  EXPECT_EQ(call("get_capture_error").json, "Microphone capture failed: x");
  EXPECT_EQ(call("get_capture_error").json, nullptr);
}

// Rows built without an engine (the contract generator's) can never record
// through some other engine: a recording body that runs ends the process.
TEST(RecordingCommandsWithoutEngine, EndTheProcessWhenABodyRuns) {
  // The threadsafe style runs the death statement in a fresh run of the test binary instead of a
  // plain fork, the style gtest advises when threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Built with no engine getter, as for the contract generator; any body that runs must abort with
  // the message matched below.
  auto bodies = quorvel::testing::bodies_by_name(commands::recording_commands());
  EXPECT_DEATH(
      {
        CommandArgs args("get_status", nullptr, nullptr);
        (void)bodies.at("get_status")(args);
      },
      "a recording command ran without an engine");
}

}  // namespace
}  // namespace quorvel::audio::testing_engine
