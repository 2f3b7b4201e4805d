/*
 * Tests the six private-mode command bodies called directly by name, without a dispatcher. The
 * fixture wires TranscribeDeps to a fake model server, a fake disk, a crash reporter, one shared
 * PrivateModeFlags and folders under a temp directory. Tests set the flags by hand to stand for a
 * running download or transcription. After each call they inspect the flags, the models folder,
 * channel messages and breadcrumbs. Calling build again rebuilds every body with a new catalogue
 * over the same flags, folders and fakes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "commands/transcribe.h"
#include "fakes.h"
#include "support/command_rows.h"
#include "support/temp_dir.h"
#include "transcribe/recording_check.h"

namespace quorvel::commands {
namespace {

namespace fs = std::filesystem;
using quorvel::testing::breadcrumb_texts;
using quorvel::testing::FakeCrashReporter;
using quorvel::testing::FakeDisk;
using quorvel::testing::FakeModelServer;
using quorvel::testing::generated_sha256;
using quorvel::testing::RecordingChannel;
using quorvel::testing::TempDir;
using quorvel::testing::write_generated;

// These expected errors are compared as dumped text, so their member order and wording must match
// exactly.
const char* kUnavailable =
    R"({"code":"unavailable","message":"Private mode needs macOS 26 or later on this Mac"})";
const char* kNotARecording =
    R"({"code":"not_a_recording","message":"Only recordings made by Quorvel can be transcribed privately"})";
const char* kBusy = R"({"code":"busy","message":"Another private transcription is already running"})";

class TranscribeCommands : public ::testing::Test {
 protected:
  // Starts with the real catalogue; tests that need small fake models call build again with their
  // own.
  void SetUp() override { build(transcribe::SPEAKER_MODELS); }

  void build(transcribe::ModelCatalogue catalogue) {
    TranscribeDeps deps;
    // The no-op deleter keeps the shared_ptr from freeing the fixture's server member.
    deps.make_client = [this](const transcribe::ModelClientSettings&) -> Result<std::shared_ptr<HttpClient>> {
      return std::shared_ptr<HttpClient>(&server, [](HttpClient*) {});
    };
    deps.crash = &crash;
    deps.flags = &flags;
    deps.catalogue = catalogue;
    deps.recordings_dir = [this] { return recordings; };
    deps.disk = disk;
    bodies = quorvel::testing::bodies_by_name(transcribe_commands(std::move(deps)));
  }

  // bodies.at throws for an unknown name, which fails the test rather than passing silently.
  Outcome call(const std::string& name, CommandArgs args) { return bodies.at(name)(args); }
  Outcome call(const std::string& name) { return call(name, CommandArgs(name, nullptr, nullptr)); }

  // Fills the arguments as the page would send them, always with the fixture's channel attached.
  Outcome transcribe(const fs::path& path, std::uint32_t speakers = 1,
                     std::optional<std::string> locale = std::nullopt) {
    CommandArgs args("transcribe_recording", nullptr, nullptr);
    args.set("filePath", path.string());
    args.set("speakers", speakers);
    args.set("locale", std::move(locale));
    args.set("onProgress", std::shared_ptr<ChannelSender>(channel));
    return call("transcribe_recording", std::move(args));
  }

  // Uses EXPECT rather than ASSERT so the dumped text is still returned and compared when the kind
  // is wrong.
  static std::string error_text(const Outcome& outcome) {
    EXPECT_EQ(outcome.kind, Outcome::Kind::Error);
    return outcome.json.dump();
  }

  TempDir tmp;
  // The fixture never creates this folder; tests that need recordings make it themselves.
  fs::path recordings = tmp / "Quorvel" / "recordings";
  fs::path models = tmp / "Quorvel" / "private-mode" / "models";
  transcribe::PrivateModeFlags flags;
  FakeCrashReporter crash;
  FakeModelServer server;
  std::shared_ptr<FakeDisk> disk = std::make_shared<FakeDisk>();
  std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();
  std::map<std::string, CommandBody> bodies;
};

// Every name must be present exactly once, and nothing else may be.
TEST_F(TranscribeCommands, AllSixBodies) {
  for (const char* name : {"private_mode_status", "download_speaker_models", "delete_speaker_models",
                           "transcribe_recording", "cancel_model_download", "cancel_transcription"}) {
    EXPECT_EQ(bodies.count(name), 1u) << name;
  }
  EXPECT_EQ(bodies.size(), 6u);
}

TEST_F(TranscribeCommands, StatusWithNothingDownloaded) {
  // The fake disk's value is reported verbatim as freeDiskBytes.
  disk->free = 123456789;
  Outcome status = call("private_mode_status");
  ASSERT_EQ(status.kind, Outcome::Kind::Json);
  // modelsBytes is the sum of the catalogue sizes: 5992913 + 40257283 = 46250196.
  EXPECT_EQ(
      status.json.dump(),
      R"j({"supported":false,"models":[)j"
      R"j({"id":"pyannote-segmentation-3.0","label":"Speech segmentation (pyannote 3.0, MIT)","bytes":5992913,)j"
      R"j("installed":false,"partialBytes":0},)j"
      R"j({"id":"nemo-titanet-small","label":"Voice fingerprints (NVIDIA NeMo TitaNet small, CC BY 4.0)",)j"
      R"j("bytes":40257283,"installed":false,"partialBytes":0}],)j"
      R"j("modelsInstalled":false,"modelsBytes":46250196,"freeDiskBytes":123456789,)j"
      R"j("downloading":false,"transcribing":false})j");
  EXPECT_TRUE(fs::is_directory(models));  // asking creates the folder
}

TEST_F(TranscribeCommands, StatusReportsTheDiskAndTheFlags) {
  fs::create_directories(models);
  // A 1000-byte partial file for the second catalogue entry shows up as its partialBytes while
  // installed stays false.
  write_generated(models / "nemo-titanet-small.onnx.partial", 1, 1000);
  flags.model_download_active = true;
  Outcome status = call("private_mode_status");
  EXPECT_EQ(status.json["models"][1]["partialBytes"], 1000);
  EXPECT_EQ(status.json["models"][1]["installed"], false);
  EXPECT_EQ(status.json["downloading"], true);
  EXPECT_EQ(status.json["transcribing"], false);

  // A failing disk query turns freeDiskBytes into null instead of failing the whole status reply.
  disk->error = std::make_error_code(std::errc::io_error);
  EXPECT_TRUE(call("private_mode_status").json["freeDiskBytes"].is_null());

  disk->error.reset();
  fs::remove_all(models);
  write_generated(models, 1, 10);  // a file where the folder should be
  // Status still answers with both models even though the folder cannot be used.
  status = call("private_mode_status");
  EXPECT_TRUE(status.json["freeDiskBytes"].is_null());
  EXPECT_EQ(status.json["models"].size(), 2u);
}

TEST_F(TranscribeCommands, DeletionAnswersBytesFreedOrBusy) {
  // Deletion counts finished and partial files alike: 3000 for a.onnx plus 1000 for
  // b.onnx.partial.
  std::vector<transcribe::SpeakerModel> small{
      {"a", "a.onnx", "https://m.test/a", std::string(64, '0'), "A", 3000},
      {"b", "b.onnx", "https://m.test/b", std::string(64, '0'), "B", 5000}};
  build(small);
  fs::create_directories(models);
  write_generated(models / "a.onnx", 1, 3000);
  write_generated(models / "b.onnx.partial", 1, 1000);

  // Either busy flag makes deletion refuse without touching any file.
  flags.model_download_active = true;
  EXPECT_EQ(error_text(call("delete_speaker_models")), kBusy);
  EXPECT_TRUE(flags.model_download_active.load());  // the running download keeps its flag
  flags.model_download_active = false;

  flags.transcription_active = true;
  EXPECT_EQ(error_text(call("delete_speaker_models")), kBusy);
  // After a busy answer caused by a transcription, the download flag must be false again.
  EXPECT_FALSE(flags.model_download_active.load());  // released again
  EXPECT_TRUE(fs::exists(models / "a.onnx"));
  flags.transcription_active = false;

  Outcome freed = call("delete_speaker_models");
  ASSERT_EQ(freed.kind, Outcome::Kind::Json);
  // The reply is a bare JSON number: 3000 + 1000 = 4000.
  EXPECT_EQ(freed.json.dump(), "4000");
  EXPECT_FALSE(flags.model_download_active.load());
  EXPECT_FALSE(flags.transcription_active.load());
  // A second deletion finds nothing and answers 0, and the models folder itself is kept.
  EXPECT_EQ(call("delete_speaker_models").json.dump(), "0");
  EXPECT_TRUE(fs::is_directory(models));
}

TEST_F(TranscribeCommands, DownloadReportsOnTheChannelAndRepliesNull) {
  // The hash matches the generated content, so the download verifies and installs a.onnx.
  std::vector<transcribe::SpeakerModel> small{
      {"a", "a.onnx", "https://m.test/a", generated_sha256(1, 3000), "A", 3000}};
  server.add_file("https://m.test/a", 1, 3000);
  build(small);
  CommandArgs args("download_speaker_models", nullptr, nullptr);
  args.set("onProgress", std::shared_ptr<ChannelSender>(channel));
  Outcome done = call("download_speaker_models", args);
  ASSERT_EQ(done.kind, Outcome::Kind::Json);
  EXPECT_TRUE(done.json.is_null());
  auto messages = channel->messages();
  ASSERT_FALSE(messages.empty());
  // The last progress message has received equal to total.
  EXPECT_EQ(messages.back().dump(), R"({"modelId":"a","received":3000,"total":3000})");
  EXPECT_TRUE(call("private_mode_status").json["modelsInstalled"].get<bool>());

  // A download already flagged as active makes a new one answer busy.
  flags.model_download_active = true;
  EXPECT_EQ(error_text(call("download_speaker_models", args)), kBusy);
  flags.model_download_active = false;

  // Cancels before a run are forgotten; both cancels answer null.
  EXPECT_TRUE(call("cancel_model_download").json.is_null());
  EXPECT_TRUE(call("cancel_model_download").json.is_null());
  EXPECT_TRUE(flags.model_download_cancel.load());
  // Removing the installed file gives the next download real work to do.
  fs::remove(models / "a.onnx");
  EXPECT_TRUE(call("download_speaker_models", args).json.is_null());
  // The next download clears the leftover cancel and completes instead of stopping.
  EXPECT_FALSE(flags.model_download_cancel.load());
}

TEST_F(TranscribeCommands, DownloadFailureRepliesTheErrorObject) {
  // The server holds no file at this URL, so it answers 404.
  std::vector<transcribe::SpeakerModel> small{
      {"a", "a.onnx", "https://m.test/missing", generated_sha256(1, 3000), "A", 3000}};
  build(small);
  CommandArgs args("download_speaker_models", nullptr, nullptr);
  args.set("onProgress", std::shared_ptr<ChannelSender>(channel));
  EXPECT_EQ(error_text(call("download_speaker_models", args)),
            R"({"code":"download","message":"Download failed: server answered 404 Not Found"})");
  // A failed download leaves exactly one breadcrumb naming the error code.
  EXPECT_EQ(breadcrumb_texts(crash),
            std::vector<std::string>{"private-mode|model download failed: download"});
}

// Transcription first checks the path. An accepted recording answers unavailable; any other path
// answers not_a_recording.
TEST_F(TranscribeCommands, TranscriptionChecksTheFileThenAnswersUnavailable) {
  fs::path downloads = tmp / "Downloads";
  fs::path sibling = tmp / "Quorvel" / "recordings-old";
  for (const fs::path& d : {recordings, downloads, sibling, recordings / "sub"}) fs::create_directories(d);
  auto touch = [](const fs::path& p) { std::ofstream(p, std::ios::binary) << "OggS"; };
  touch(recordings / "meeting.ogg");
  touch(recordings / "upper.OGG");
  touch(recordings / "sub" / "deep.Ogg");
  touch(recordings / ".ogg");
  touch(recordings / "note.oggx");
  touch(recordings / "note.og");
  touch(recordings / "plain");
  touch(downloads / "outside.ogg");
  touch(sibling / "old.ogg");
  fs::create_directory(recordings / "folder.ogg");
  // Links point both ways, so the check must judge containment on the resolved target, not on the
  // path as given.
  fs::create_symlink(downloads / "outside.ogg", recordings / "link-out.ogg");
  fs::create_symlink(recordings / "meeting.ogg", downloads / "link-in.ogg");

  struct Case {
    const char* name;
    fs::path path;
    const char* reply;
  };
  // Accepted paths need a regular file whose extension is ogg in any case, lying inside the
  // recordings folder after . and .. steps and links are resolved.
  const Case cases[] = {
      {"recording by absolute path", recordings / "meeting.ogg", kUnavailable},
      {"extension in capitals", recordings / "upper.OGG", kUnavailable},
      {"mixed case in a subfolder", recordings / "sub" / "deep.Ogg", kUnavailable},
      {"dot and dot-dot steps", recordings / "sub" / ".." / "." / "meeting.ogg", kUnavailable},
      {"link that resolves inside", downloads / "link-in.ogg", kUnavailable},
      {"ogg in Downloads", downloads / "outside.ogg", kNotARecording},
      {"link inside that resolves outside", recordings / "link-out.ogg", kNotARecording},
      {"folder named like a recording", recordings / "folder.ogg", kNotARecording},
      {"file named just .ogg", recordings / ".ogg", kNotARecording},
      {"four-letter extension", recordings / "note.oggx", kNotARecording},
      {"two-letter extension", recordings / "note.og", kNotARecording},
      {"no extension", recordings / "plain", kNotARecording},
      {"sibling folder with a longer name", sibling / "old.ogg", kNotARecording},
      {"path that does not exist", recordings / "gone.ogg", kNotARecording},
      {"empty path", fs::path(), kNotARecording},
      {"the recordings folder itself", recordings, kNotARecording},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_text(transcribe(c.path)), c.reply);
  }
  // The speaker count and the locale do not change the answer.
  EXPECT_EQ(error_text(transcribe(recordings / "meeting.ogg", 0, "de-DE")), kUnavailable);
  EXPECT_EQ(error_text(transcribe(recordings / "meeting.ogg", 1000, "")), kUnavailable);
  EXPECT_EQ(error_text(transcribe(downloads / "outside.ogg", 1000)), kNotARecording);
  // Neither answer sends progress, sets the transcription flag or leaves a breadcrumb.
  EXPECT_TRUE(channel->messages().empty());
  EXPECT_FALSE(flags.transcription_active.load());
  EXPECT_TRUE(crash.breadcrumbs().empty());
}

// The recordings folder is never created here, so even a path inside where it would be is refused.
TEST_F(TranscribeCommands, WithoutARecordingsFolderEveryPathIsRefused) {
  fs::path elsewhere = tmp / "x.ogg";
  std::ofstream(elsewhere) << "OggS";
  EXPECT_EQ(error_text(transcribe(elsewhere)), kNotARecording);
  EXPECT_EQ(error_text(transcribe(recordings / "meeting.ogg")), kNotARecording);
}

TEST_F(TranscribeCommands, CancelTranscription) {
  // A cancel_transcription call with no notifier stored still answers null.
  EXPECT_TRUE(call("cancel_transcription").json.is_null());  // nothing running
  auto notifier = std::make_shared<transcribe::CancelNotifier>();
  {
    // active_transcription_cancel is only read or replaced under this mutex.
    std::lock_guard lock(flags.transcription_cancel_mutex);
    flags.active_transcription_cancel = notifier;
  }
  EXPECT_TRUE(call("cancel_transcription").json.is_null());
  notifier->wait();  // the stored wake-up ends the wait at once
  // wait consumed the single stored wake-up, so none is left to take.
  EXPECT_FALSE(notifier->try_take());
  std::lock_guard lock(flags.transcription_cancel_mutex);
  EXPECT_EQ(flags.active_transcription_cancel, notifier);  // the notifier stays in place
}

// Checks the two helpers behind the recording check on their own.
TEST(RecordingCheckParts, ExtensionAndContainment) {
  struct Case {
    const char* name;
    const char* ext;
  };
  // A name that starts with its only dot has no extension, a trailing dot gives an empty one, and
  // "..ogg" still gives ogg.
  const Case cases[] = {{"a.ogg", "ogg"}, {"a.b.OGG", "OGG"}, {".ogg", ""},    {"..", ""},
                        {"plain", ""},    {"x.", ""},         {"..ogg", "ogg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(transcribe::file_extension(c.name), c.ext);
  }
  EXPECT_TRUE(transcribe::path_is_within("/a/rec/x.ogg", "/a/rec"));
  EXPECT_TRUE(transcribe::path_is_within("/a/rec/x.ogg", "/a/rec/"));
  // Containment goes by whole path components: recordings-old starts with the same letters but is
  // outside.
  EXPECT_FALSE(transcribe::path_is_within("/a/recordings-old/x.ogg", "/a/recordings"));
  // A parent folder is not within its own child.
  EXPECT_FALSE(transcribe::path_is_within("/a", "/a/rec"));
}

}  // namespace
}  // namespace quorvel::commands
