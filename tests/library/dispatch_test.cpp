// The library's rows behind the real dispatcher: argument keys and kinds of
// the rows reach the bodies, and their replies come back in wire form.
#include "commands/dispatcher.h"
#include "library_fixture.h"
#include "support/fake_shell.h"
#include "upload/queue.h"

namespace quorvel::library::testing {
namespace {

using quorvel::testing::make_call;
using quorvel::testing::RecordedReply;

// Runs the library commands through a real Dispatcher over the fixture's app, store, clock and
// folders. The store and the queue are registered on the app before the dispatcher is built.
class Dispatched : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // The library commands take `queue`: a real queue over the test's store
    // (its processor never starts), registered as setup registers both.
    queue_ = std::make_shared<upload::UploadQueue>(app_, db_);
    app_.manage_store(db_);
    app_.manage_queue(queue_);
    dispatcher_ =
        std::make_unique<commands::Dispatcher>(app_, commands::library_commands({clock_, folders_}));
  }
  // Stops runtime_ after each test.
  void TearDown() override { runtime_.shutdown(); }

  // Sends one command and expects the dispatcher to accept it. It then waits for exactly one reply
  // and returns that reply, so a command that never replies fails the wait instead of hanging.
  RecordedReply call(const std::string& command, Json payload) {
    auto [c, log] = make_call(command, std::move(payload));
    EXPECT_TRUE(dispatcher_->invoke(c)) << command;
    EXPECT_TRUE(log->wait_for(1)) << command;
    return log->only();
  }

  std::shared_ptr<upload::UploadQueue> queue_;
  std::unique_ptr<commands::Dispatcher> dispatcher_;
};

TEST_F(Dispatched, RepliesInWireForm) {
  const fs::path file = rec("recording_1700000000.ogg");
  struct Case {
    const char* name;
    std::string command;
    Json payload;
    RecordedReply::Kind kind;
    Json value;
  };
  // The cases run in order and share state. The retention set by the first case is read back by
  // the second. The register case stores meeting m1 as "Weekly", and the minutes case then writes
  // Weekly.md even though its suggested stem is "x". The download case passes its contents as a
  // list of byte values, and the file they produce is checked after the loop.
  const Case cases[] = {
      {"retention chosen",
       "set_local_retention",
       {{"retention", "days_30"}},
       RecordedReply::Kind::Json,
       Json{{"deleted", 0}, {"alreadyGone", 0}, {"failed", 0}}},
      {"retention read back", "get_local_retention", Json::object(), RecordedReply::Kind::Json, "days_30"},
      {"registered under the meeting's name",
       "register_local_recording",
       {{"meetingId", "m1"}, {"userId", "u1"}, {"filePath", file.string()}, {"displayName", "Weekly"}},
       RecordedReply::Kind::Json,
       (folder_ / "Weekly.ogg").string()},
      {"no recording for the meeting",
       "get_meeting_local_recording",
       {{"meetingId", "nobody"}},
       RecordedReply::Kind::Json,
       nullptr},
      {"copy without a row",
       "copy_meeting_recording_to_downloads",
       {{"meetingId", "nobody"}},
       RecordedReply::Kind::Error,
       "This meeting's recording isn't on this computer."},
      {"download written",
       "save_download",
       {{"fileName", "a.txt"}, {"contents", {104, 105}}},
       RecordedReply::Kind::Json,
       (dir_ / "Downloads" / "a.txt").string()},
      {"minutes written",
       "save_meeting_markdown",
       {{"meetingId", "m1"}, {"suggestedStem", "x"}, {"contents", "# Minutes"}},
       RecordedReply::Kind::Json,
       (folder_ / "Weekly.md").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordedReply r = call(c.command, c.payload);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.value(), c.value);
  }
  EXPECT_EQ(read(dir_ / "Downloads" / "a.txt"), "hi");
}

// With retention set to after_upload_and_transcription, a recording marked as processed is deleted
// by the startup retention sweep run over the queue's database. The orphan sweep's first run only
// records orphan_sweep_since.
TEST_F(Dispatched, StartupSweepsRunOverTheQueuesDatabase) {
  ASSERT_TRUE(db_->settings().set_setting("local_retention", "after_upload_and_transcription").ok());
  const fs::path file = rec("Kept.ogg");
  ASSERT_TRUE(db_->local_recordings().register_skipped_recording({"m1", "u", file.string(), kNow}).ok());
  ASSERT_TRUE(*db_->local_recordings().set_processed_at("m1"));
  commands::run_startup_retention_sweep(queue_->db);
  EXPECT_FALSE(fs::exists(file));
  commands::run_startup_orphan_sweep(queue_->db);  // its first run only stores its moment
  EXPECT_TRUE(db_->settings().get_setting("orphan_sweep_since")->has_value());
}

}  // namespace
}  // namespace quorvel::library::testing
