// The private-mode commands met from two threads at once: a download running
// on a task thread while the page asks for the status, cancels or deletes.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "commands/transcribe.h"
#include "fakes.h"
#include "support/command_rows.h"
#include "support/temp_dir.h"
#include "transcribe/disk_space.h"

namespace quorvel::commands {
namespace {

namespace fs = std::filesystem;
using quorvel::testing::FakeDisk;
using quorvel::testing::FakeModelServer;
using quorvel::testing::generated_sha256;
using quorvel::testing::RecordingChannel;
using quorvel::testing::TempDir;

// Runs a download on a second thread and pauses the fake server partway through the body. While it
// is paused, this thread checks status, delete and cancel. The cancel then ends the download with
// the cancelled error.
TEST(PrivateModeThreads, StatusDeleteAndCancelDuringADownload) {
  TempDir tmp;
  FakeModelServer server;
  // The body is eight blocks of 65536 bytes, so the hook below can stop after exactly two of them.
  server.add_file("https://m.test/a", 1, 65536 * 8);
  std::vector<transcribe::SpeakerModel> catalogue{
      {"a", "a.onnx", "https://m.test/a", generated_sha256(1, 65536 * 8), "A", 65536 * 8}};
  transcribe::PrivateModeFlags flags;
  TranscribeDeps deps;
  deps.make_client = [&](const transcribe::ModelClientSettings&) -> Result<std::shared_ptr<HttpClient>> {
    // The no-op deleter lets the client point at the stack-owned server without freeing it. The
    // server must therefore outlive every body built from these deps.
    return std::shared_ptr<HttpClient>(&server, [](HttpClient*) {});
  };
  deps.flags = &flags;
  deps.catalogue = catalogue;
  deps.recordings_dir = [&] { return tmp / "Quorvel" / "recordings"; };
  deps.disk = std::make_shared<FakeDisk>();
  auto bodies = quorvel::testing::bodies_by_name(transcribe_commands(std::move(deps)));

  // The server holds the body after its second piece until the page has acted.
  std::promise<void> streaming;
  std::promise<void> page_done;
  // Shared so the hook can wait on it from the task thread while the promise stays here.
  std::shared_future<void> page_done_future = page_done.get_future().share();
  server.after_piece = [&](std::uint64_t sent) {
    // Only the call at 131072 bytes blocks. The guard also keeps streaming.set_value from running
    // twice, which would throw future_error.
    if (sent != 2 * 65536) return;
    streaming.set_value();
    page_done_future.wait();
  };

  auto channel = std::make_shared<RecordingChannel>();
  CommandArgs download_args("download_speaker_models", nullptr, nullptr);
  download_args.set("onProgress", std::shared_ptr<ChannelSender>(channel));
  std::future<Outcome> download =
      std::async(std::launch::async, [&] { return bodies.at("download_speaker_models")(download_args); });

  // The download has written two blocks by now, so status must see partialBytes 131072 and the
  // active flag.
  streaming.get_future().wait();
  CommandArgs none("x", nullptr, nullptr);
  Outcome status = bodies.at("private_mode_status")(none);
  EXPECT_EQ(status.json["downloading"], true);
  EXPECT_EQ(status.json["models"][0]["partialBytes"], 2 * 65536);
  Outcome deleted = bodies.at("delete_speaker_models")(none);
  EXPECT_EQ(deleted.json["code"], "busy");
  // The cancel flag is set while the server is still held, so the download only sees it after
  // page_done releases the hook.
  EXPECT_TRUE(bodies.at("cancel_model_download")(none).json.is_null());
  page_done.set_value();

  Outcome result = download.get();
  ASSERT_EQ(result.kind, Outcome::Kind::Error);
  EXPECT_EQ(result.json.dump(), R"({"code":"cancelled","message":"Cancelled"})");
  // The download clears its flag on the cancelled path too, so status reports downloading false
  // below.
  EXPECT_FALSE(flags.model_download_active.load());
  fs::path partial = tmp / "Quorvel" / "private-mode" / "models" / "a.onnx.partial";
  EXPECT_EQ(fs::file_size(partial), 3u * 65536);  // the piece in flight, then the stop
  EXPECT_EQ(bodies.at("private_mode_status")(none).json["downloading"], false);
}

// Checks a real folder for nonzero free bytes, and checks that a missing folder gives
// no_such_file_or_directory rather than zero.
TEST(StatvfsDiskSpace, RealFolderAndMissingFolder) {
  TempDir tmp;
  transcribe::StatvfsDiskSpace disk;
  auto free = disk.free_bytes(tmp.path());
  ASSERT_TRUE(free.ok());
  EXPECT_GT(*free, 0u);
  auto missing = disk.free_bytes(tmp / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace quorvel::commands
