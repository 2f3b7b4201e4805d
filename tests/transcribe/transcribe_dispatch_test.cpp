// The private-mode bodies installed into the real dispatcher: replies as the
// page receives them, argument errors before a body runs, channels resolved
// from the page's reference.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "commands/dispatcher.h"
#include "commands/transcribe.h"
#include "fakes.h"
#include "platform/app.h"
#include "platform/runtime.h"
#include "support/fake_crash_reporter.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"

namespace quorvel::commands {
namespace {

namespace fs = std::filesystem;
using quorvel::testing::FakeDisk;
using quorvel::testing::FakeModelServer;
using quorvel::testing::generated_sha256;
using quorvel::testing::RecordedReply;
using quorvel::testing::RecordingChannel;
using quorvel::testing::ReplyLog;
using quorvel::testing::TempDir;

// Installs the same bodies into a real Dispatcher on a Runtime, so replies come back through the
// reply log as the page would receive them.
class TranscribeDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    server.add_file("https://m.test/a", 1, 3000);
    // The single 3000-byte model is served by the fake server, so the download can finish and be
    // deleted again.
    catalogue = {{"a", "a.onnx", "https://m.test/a", generated_sha256(1, 3000), "A", 3000}};
    TranscribeDeps deps;
    deps.make_client = [this](const transcribe::ModelClientSettings&) -> Result<std::shared_ptr<HttpClient>> {
      return std::shared_ptr<HttpClient>(&server, [](HttpClient*) {});
    };
    deps.crash = &crash;
    deps.flags = &flags;
    deps.catalogue = catalogue;
    deps.recordings_dir = [this] { return recordings; };
    deps.disk = std::make_shared<FakeDisk>();
    dispatcher = std::make_unique<Dispatcher>(app, transcribe_commands(std::move(deps)));
  }
  // TearDown runs before the members are destroyed, so the runtime is stopped while the fixture is
  // still intact.
  void TearDown() override { runtime.shutdown(); }

  RecordedReply invoke(const std::string& command, Json payload = Json::object()) {
    auto [call, log] = quorvel::testing::make_call(command, std::move(payload));
    // Only the exact string "__CHANNEL__:7" resolves to the recording channel; any other reference
    // fails with "not a channel".
    call.resolve_channel = [this](const Json& reference) -> Result<std::shared_ptr<ChannelSender>> {
      if (!reference.is_string() || reference != "__CHANNEL__:7") return Err(std::string("not a channel"));
      return std::shared_ptr<ChannelSender>(channel);
    };
    // The reply may come from a task thread, so wait for one reply and require that it is the only
    // one.
    EXPECT_TRUE(dispatcher->invoke(call)) << command;
    EXPECT_TRUE(log->wait_for(1)) << command;
    return log->only();
  }

  TempDir tmp;
  fs::path recordings = tmp / "Quorvel" / "recordings";
  std::vector<transcribe::SpeakerModel> catalogue;
  FakeModelServer server;
  transcribe::PrivateModeFlags flags;
  quorvel::testing::FakeShell shell;
  quorvel::testing::FakeCrashReporter crash;
  Runtime runtime{2, 1};
  App app{shell, runtime, crash};
  std::unique_ptr<Dispatcher> dispatcher;
  std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();
};

TEST_F(TranscribeDispatch, RepliesAsThePageSeesThem) {
  RecordedReply status = invoke("private_mode_status");
  ASSERT_EQ(status.kind, RecordedReply::Kind::Json);
  EXPECT_EQ(status.value()["modelsBytes"], 3000);

  RecordedReply download = invoke("download_speaker_models", {{"onProgress", "__CHANNEL__:7"}});
  ASSERT_EQ(download.kind, RecordedReply::Kind::Json);
  // A successful download replies with the JSON text null; its progress goes only to the channel.
  EXPECT_EQ(download.json_text, "null");
  EXPECT_EQ(channel->messages().back().dump(), R"({"modelId":"a","received":3000,"total":3000})");

  RecordedReply freed = invoke("delete_speaker_models");
  ASSERT_EQ(freed.kind, RecordedReply::Kind::Json);
  // Deleting right after the download frees the 3000 bytes it installed.
  EXPECT_EQ(freed.json_text, "3000");

  flags.model_download_active = true;
  RecordedReply busy = invoke("delete_speaker_models");
  ASSERT_EQ(busy.kind, RecordedReply::Kind::Error);
  // The busy error reaches the page as the same object the body returned.
  EXPECT_EQ(busy.error.dump(),
            R"({"code":"busy","message":"Another private transcription is already running"})");
  flags.model_download_active = false;

  EXPECT_EQ(invoke("cancel_model_download").json_text, "null");
  EXPECT_TRUE(flags.model_download_cancel.load());
  EXPECT_EQ(invoke("cancel_transcription").json_text, "null");
}

TEST_F(TranscribeDispatch, TranscriptionArgumentsAreCheckedBeforeTheBody) {
  fs::create_directories(recordings);
  std::ofstream(recordings / "m.ogg") << "OggS";
  const std::string path = (recordings / "m.ogg").string();

  RecordedReply unavailable =
      invoke("transcribe_recording", {{"filePath", path}, {"speakers", 2}, {"onProgress", "__CHANNEL__:7"}});
  ASSERT_EQ(unavailable.kind, RecordedReply::Kind::Error);
  EXPECT_EQ(unavailable.error["code"], "unavailable");

  // A null locale is accepted, and the outside path is refused by the body itself.
  RecordedReply outside = invoke("transcribe_recording", {{"filePath", (tmp / "x.ogg").string()},
                                                          {"speakers", 2},
                                                          {"locale", nullptr},
                                                          {"onProgress", "__CHANNEL__:7"}});
  EXPECT_EQ(outside.error["code"], "not_a_recording");

  struct Case {
    const char* name;
    Json payload;
    const char* starts_with;
  };
  // Only prefixes are compared, because the dispatcher's argument errors end in text these tests
  // do not fix.
  const Case cases[] = {
      {"negative speakers",
       {{"filePath", path}, {"speakers", -1}, {"onProgress", "__CHANNEL__:7"}},
       "invalid args `speakers` for command `transcribe_recording`: invalid value: "},
      {"fractional speakers",
       {{"filePath", path}, {"speakers", 1.5}, {"onProgress", "__CHANNEL__:7"}},
       "invalid args `speakers` for command `transcribe_recording`: invalid type: "},
      {"no channel",
       {{"filePath", path}, {"speakers", 1}},
       "invalid args `onProgress` for command `transcribe_recording`: command transcribe_recording missing "
       "required key onProgress"},
      {"bad channel",
       {{"filePath", path}, {"speakers", 1}, {"onProgress", 5}},
       "invalid args `onProgress` for command `transcribe_recording`: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordedReply reply = invoke("transcribe_recording", c.payload);
    ASSERT_EQ(reply.kind, RecordedReply::Kind::Error);
    // These errors come as plain strings from argument decoding, so the body never ran.
    ASSERT_TRUE(reply.error.is_string());  // the command layer's text, not a private-mode object
    // rfind with position 0 only matches at the start, so this is a starts-with check.
    EXPECT_EQ(reply.error.get<std::string>().rfind(c.starts_with, 0), 0u) << reply.error.get<std::string>();
  }
  // None of the refused calls sent progress on the channel.
  EXPECT_TRUE(channel->messages().empty());
}

}  // namespace
}  // namespace quorvel::commands
