// The nine upload commands through the real dispatcher over a real queue and
// database: enqueue's checks, renaming and transaction, retry and cancel,
// the reads, the token commands and the minutes' idempotency pair.
#include "commands/queue_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/recordings_dir.h"
#include "commands/dispatcher.h"
#include "commands/upload.h"
#include "queue_fixture.h"
#include "support/fake_http_client.h"
#include "support/raw_db.h"

namespace quorvel::upload::testing {
namespace {

using quorvel::testing::make_call;

// Runs the upload commands through a real dispatcher whose app state holds the fixture's queue,
// and keeps a recordings folder under the test's own APPDATA so that enqueue's inside-the-folder
// renaming can be exercised.
class UploadCommandsTest : public QueueFixture {
 protected:
  void SetUp() override {
    ::setenv("APPDATA", (dir_ / "appdata").c_str(), 1);
    QueueFixture::SetUp();
    make_queue(std::make_unique<quorvel::testing::FakeHttpClient>());
    // Registers the queue as managed state; WithoutTheQueueEveryCommandIsRefused clears it again
    // to show the refusal.
    app_.manage_queue(queue_);
    recordings_ = dir_ / "appdata" / "Quorvel" / "recordings";
    fs::create_directories(recordings_);
    // The folder is made canonical because stored file paths are canonical (see
    // EnqueueOutsideTheFolder), so comparing them with paths under recordings_ stays exact even if
    // dir_ runs through a symlink.
    recordings_ = fs::canonical(recordings_);
  }

  // The one reply: the result, or the error value.
  Json call(const std::string& command, Json payload, bool* failed = nullptr) {
    auto [c, log] = make_call(command, std::move(payload));
    // invoke returns true even when the command refuses: refusals come back as an Error reply,
    // which the failed flag reports.
    EXPECT_TRUE(dispatcher_.invoke(c));
    // Every command must answer exactly once, with either a result or an error.
    auto reply = log->only();
    if (failed) *failed = reply.kind == quorvel::testing::RecordedReply::Kind::Error;
    return reply.value();
  }
  // Builds the enqueue payload under the "request" key; keys in extra replace the defaults, e.g.
  // {"fileName":"u1/../u2/m1.ogg"} swaps only the storage key. The null mimeType default is stored
  // as kDefaultMimeType.
  Json request(const fs::path& file, Json extra = Json::object()) {
    Json r = {{"meetingId", "m1"},         {"projectId", "p1"},       {"userId", "u1"},
              {"filePath", file.string()}, {"fileName", "u1/m1.ogg"}, {"mimeType", nullptr},
              {"authToken", "tok1"}};
    for (auto& [k, v] : extra.items()) r[k] = v;
    return Json{{"request", r}};
  }
  // Writes exactly 10 bytes, which is why the inside-folder cases expect file_size_bytes of 10.
  fs::path in_folder(const std::string& name) {
    fs::path p = recordings_ / name;
    std::ofstream(p, std::ios::binary) << "0123456789";
    return p;
  }

  commands::Dispatcher dispatcher_{app_, commands::upload_commands()};
  fs::path recordings_;
};

// Refusals are compared as JSON strings against these exact texts.
const std::string kBadToken = "Invalid access token: it holds a line break or another control character";
const std::string kBadMediaType = "Invalid media type: it holds a line break or another control character";

TEST_F(UploadCommandsTest, EnqueueRefusals) {
  write_recording("notes.txt");
  write_recording("audio");
  struct C {
    const char* name;
    fs::path file;
    Json extra;
    std::string error;
  } cases[] = {
      {"not audio", dir_ / "rec" / "notes.txt", Json::object(), "Invalid file type for upload: .txt"},
      {"no extension", dir_ / "rec" / "audio", Json::object(), "Invalid file type for upload: ."},
      {"missing file (checked before the type)", dir_ / "rec" / "gone.txt", Json::object(),
       "File not found: " + (dir_ / "rec" / "gone.txt").string() +
           ": No such file or directory (os error 2)"},
      {"storage key leaving the user's folder", write_recording("a.ogg"),
       Json{{"fileName", "u1/../u2/m1.ogg"}}, "Invalid storage key: u1/../u2/m1.ogg"},
      // No request could ever carry these: refused before anything is queued.
      {"token with CR LF", write_recording("a.ogg"), Json{{"authToken", "tok1\r\nX-Injected: 1"}}, kBadToken},
      {"token with LF", write_recording("a.ogg"), Json{{"authToken", "tok1\n"}}, kBadToken},
      {"media type with CR", write_recording("a.ogg"), Json{{"mimeType", "audio/ogg\rX: y"}}, kBadMediaType},
  };
  // Each case must fail with its own message. The "gone.txt" case has a non-audio extension, yet
  // it reports the missing file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool failed = false;
    EXPECT_EQ(call("enqueue_upload", request(c.file, c.extra), &failed), Json(c.error));
    EXPECT_TRUE(failed);
  }
  // After all the refusals nothing is left behind: no queue row, no stored token (although most
  // cases carried the valid "tok1"), and no stats event.
  EXPECT_EQ(db_->upload_entries().queue_stats(std::nullopt)->total, 0u);
  EXPECT_EQ(queue_->auth_token_for("u1"), std::nullopt);
  EXPECT_TRUE(shell_.emitted(kStatsEvent).empty());
}

// A file outside the recordings folder is queued at its canonical path and left where it is;
// displayName is ignored and no local recording is made.
TEST_F(UploadCommandsTest, EnqueueOutsideTheFolderKeepsThePathAndStoresTheToken) {
  fs::path file = write_recording("Meeting.OGG", "abcdef");
  Json id = call("enqueue_upload", request(file, Json{{"displayName", "Renamed"}}));
  ASSERT_TRUE(id.is_string());
  // The id has the 36-character UUID text form, with the version digit 4 at index 14.
  EXPECT_EQ(id.get<std::string>().size(), 36u);
  EXPECT_EQ(id.get<std::string>()[14], '4');
  UploadEntry e = row(id.get<std::string>());
  EXPECT_EQ(e.file_path, fs::canonical(file).string());
  EXPECT_EQ(e.file_size_bytes, 6u);
  EXPECT_EQ(e.mime_type, kDefaultMimeType);
  // A new entry gets 5 as its retry limit and starts as Pending.
  EXPECT_EQ(e.max_retries, 5u);
  EXPECT_EQ(e.status, UploadStatus::Pending);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_FALSE(db_->local_recordings().get_local_recording("m1")->has_value());
  EXPECT_EQ(queue_->auth_token_for("u1"), "tok1");
  // Enqueue leaves a wake permit so the worker notices the new entry; the single stats event shows
  // one pending entry.
  EXPECT_TRUE(queue_->wake().has_permit());
  ASSERT_EQ(shell_.emitted(kStatsEvent).size(), 1u);
  EXPECT_EQ(shell_.emitted(kStatsEvent)[0].payload["stats"]["pending"], 1);
}

// Inside the folder, the file is renamed to the display name with its own extension kept. A blank
// (all spaces) or null display name leaves the original recording_N name.
TEST_F(UploadCommandsTest, EnqueueInsideTheFolderRenamesAfterTheMeeting) {
  struct C {
    const char* name;
    Json display_name;
    std::string expected_file;
  } cases[] = {
      {"display name", "2026-10-15 Acme - Q3 plan", "2026-10-15 Acme - Q3 plan.ogg"},
      {"blank display name", "   ", "recording_2.ogg"},
      {"no display name", nullptr, "recording_3.ogg"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++n;
    // Each case gets its own meeting and file, so the rows and local recordings of earlier cases
    // cannot affect its checks.
    const std::string meeting = "meeting-" + std::to_string(n);
    fs::path file = in_folder("recording_" + std::to_string(n) + ".ogg");
    // An empty authToken is accepted but not stored, as the check after the loop shows.
    Json id = call("enqueue_upload", request(file, Json{{"meetingId", meeting},
                                                        {"displayName", c.display_name},
                                                        {"mimeType", "audio/ogg"},
                                                        {"authToken", ""}}));
    ASSERT_TRUE(id.is_string()) << id.dump();
    const fs::path want = recordings_ / c.expected_file;
    EXPECT_TRUE(fs::exists(want));
    UploadEntry e = row(id.get<std::string>());
    EXPECT_EQ(e.file_path, want.string());
    EXPECT_EQ(e.mime_type, "audio/ogg");
    EXPECT_EQ(e.file_size_bytes, 10u);
    auto local = db_->local_recordings().get_local_recording(meeting);
    // A local recording row is written for the meeting, pointing at the renamed path and owned by
    // the requesting user.
    ASSERT_TRUE(local.ok() && local->has_value());
    EXPECT_EQ((*local)->file_path, want.string());
    EXPECT_EQ((*local)->user_id, "u1");
  }
  // An empty token is not stored.
  EXPECT_EQ(queue_->auth_token_for("u1"), std::nullopt);
}

// Enqueue's rename, queue row, local recording and token all depend on one transaction. Once the
// local_recordings insert fails, the file keeps its old name and none of the other changes remain.
TEST_F(UploadCommandsTest, AFailedTransactionLeavesNothingBehind) {
  fs::path file = in_folder("recording_9.ogg");
  {
    // Opens the same database file as the fixture; the scope closes it before the command runs.
    quorvel::testing::RawDb raw(dir_ / "data" / "upload_queue.db");
    raw.exec(
        "CREATE TRIGGER refuse_local BEFORE INSERT ON local_recordings BEGIN SELECT RAISE(ABORT, 'disk is "
        "full'); "
        "END;");
  }
  bool failed = false;
  // The trigger's message comes back behind the "Database error: " prefix.
  EXPECT_EQ(call("enqueue_upload", request(file, Json{{"displayName", "Team sync"}}), &failed),
            Json("Database error: disk is full"));
  EXPECT_TRUE(failed);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(recordings_ / "Team sync.ogg"));
  EXPECT_EQ(db_->upload_entries().queue_stats(std::nullopt)->total, 0u);
  EXPECT_FALSE(db_->local_recordings().get_local_recording("m1")->has_value());
  EXPECT_EQ(queue_->auth_token_for("u1"), std::nullopt);
  EXPECT_TRUE(shell_.emitted(kStatsEvent).empty());
}

// A failed entry does not block a new enqueue of the same meeting, which gets a new id. Once an
// entry is synced, a further enqueue is refused as a duplicate, leaving two rows.
TEST_F(UploadCommandsTest, AMeetingIsQueuedAgainUntilItIsSynced) {
  fs::path file = write_recording("a.ogg");
  Json first = call("enqueue_upload", request(file));
  ASSERT_TRUE(db_->upload_entries().mark_failed(first.get<std::string>(), "x").ok());
  Json second = call("enqueue_upload", request(file));
  ASSERT_TRUE(second.is_string());
  EXPECT_NE(first, second);
  ASSERT_TRUE(db_->upload_entries().mark_synced(second.get<std::string>()).ok());
  // The file is recreated at the same path, so the last refusal comes from the synced entry and
  // not from a missing file.
  fs::remove(file);
  write_recording("a.ogg");
  bool failed = false;
  EXPECT_EQ(call("enqueue_upload", request(file), &failed),
            Json("Duplicate: Upload for meeting m1 already synced"));
  EXPECT_TRUE(failed);
  EXPECT_EQ(db_->upload_entries().queue_stats(std::nullopt)->total, 2u);
}

// Retry and cancel overwrite the status whatever it currently is: even a synced entry goes back to
// Pending.
TEST_F(UploadCommandsTest, RetryAndCancelWriteWhateverTheStatus) {
  add(entry("e1", "u1", "m1"));
  ASSERT_TRUE(db_->upload_entries().schedule_retry("e1", "boom", ErrorCategory::Retriable).ok());
  ASSERT_TRUE(db_->upload_entries().mark_synced("e1").ok());
  (void)queue_->wake().wait(0ns, *waits_);

  // The retry_count of 1 set by schedule_retry and its next_retry_at survive the retry; only the
  // status and error message are reset.
  EXPECT_EQ(call("retry_upload", Json{{"entryId", "e1"}}), Json(nullptr));
  UploadEntry e = row("e1");
  EXPECT_EQ(e.status, UploadStatus::Pending);
  EXPECT_EQ(e.error_message, std::nullopt);
  EXPECT_EQ(e.retry_count, 1u);
  EXPECT_TRUE(e.next_retry_at.has_value());
  // Retry wakes the worker. The zero-length wait that follows takes the permit, so the check after
  // cancel reflects only the cancel.
  EXPECT_TRUE(queue_->wake().has_permit());
  (void)queue_->wake().wait(0ns, *waits_);

  EXPECT_EQ(call("cancel_upload", Json{{"entryId", "e1"}}), Json(nullptr));
  EXPECT_EQ(row("e1").status, UploadStatus::Cancelled);
  EXPECT_FALSE(queue_->wake().has_permit());
  // Both retry and cancel emitted a stats event.
  EXPECT_EQ(shell_.emitted(kStatsEvent).size(), 2u);

  // An unknown entry id gives a null result, not an error.
  for (const char* command : {"retry_upload", "cancel_upload"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(call(command, Json{{"entryId", "no-such-entry"}}), Json(nullptr));
  }
}

// Entry c is marked failed, so a and b are pending. The expected lists follow the a, b, c order in
// which the entries were added.
TEST_F(UploadCommandsTest, ReadsFilterByUserAndStatusWord) {
  add(entry("a", "u1", "ma", 30s));
  add(entry("b", "u2", "mb", 20s));
  add(entry("c", "u1", "mc", 10s));
  ASSERT_TRUE(db_->upload_entries().mark_failed("c", "x").ok());
  auto ids = [](const Json& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e["id"].get<std::string>());
    return out;
  };
  struct C {
    const char* name;
    Json payload;
    std::vector<std::string> want;
  } cases[] = {
      {"everything", Json::object(), {"a", "b", "c"}},
      {"one user", Json{{"userId", "u1"}}, {"a", "c"}},
      {"a status", Json{{"status", "failed"}}, {"c"}},
      {"an unknown word reads as pending", Json{{"userId", nullptr}, {"status", "done"}}, {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ids(call("get_upload_queue_entries", c.payload)), c.want);
  }
  // For u1, a is pending and c has failed, so the total is 2; with no user given, all 3 entries
  // count.
  EXPECT_EQ(call("get_upload_queue_stats", Json{{"userId", "u1"}}),
            Json::parse(R"({"pending":1,"uploading":0,"failed":1,"synced":0,"total":2})"));
  EXPECT_EQ(call("get_upload_queue_stats", Json::object())["total"], 3);
}

// A stored token is replaced only by one that passes the control-character check; clear removes
// the tokens held.
TEST_F(UploadCommandsTest, TokenCommands) {
  EXPECT_EQ(call("update_upload_auth_token", Json{{"userId", "u1"}, {"accessToken", "t1"}}), Json(nullptr));
  EXPECT_EQ(queue_->auth_token_for("u1"), "t1");
  // A token that no request could carry is refused; the one held stays and nobody is woken.
  for (const char* bad : {"t2\r\nX-Injected: 1", "t2\n", "t2\r"}) {
    // The zero-length wait below takes any permit left by the earlier update, so the has_permit
    // check sees only this refused call.
    SCOPED_TRACE(bad);
    (void)queue_->wake().wait(0ns, *waits_);
    bool failed = false;
    EXPECT_EQ(call("update_upload_auth_token", Json{{"userId", "u1"}, {"accessToken", bad}}, &failed),
              Json(kBadToken));
    EXPECT_TRUE(failed);
    EXPECT_EQ(queue_->auth_token_for("u1"), "t1");
    EXPECT_FALSE(queue_->wake().has_permit());
  }
  EXPECT_EQ(call("clear_upload_auth_tokens", Json::object()), Json(nullptr));
  EXPECT_EQ(queue_->auth_token_for("u1"), std::nullopt);
}

// The record is keyed "mom:" plus the meeting id. Recording a trigger twice, 90 s apart, keeps the
// first created_at and moves updated_at to the second call.
TEST_F(UploadCommandsTest, MinutesAreTriggeredOncePerMeeting) {
  EXPECT_EQ(call("check_mom_idempotency", Json{{"meetingId", "m1"}}), Json(false));
  EXPECT_EQ(call("record_mom_triggered", Json{{"meetingId", "m1"}}), Json(nullptr));
  const TimePoint first = clock_->now();
  clock_->advance(90s);
  EXPECT_EQ(call("record_mom_triggered", Json{{"meetingId", "m1"}}), Json(nullptr));
  EXPECT_EQ(call("check_mom_idempotency", Json{{"meetingId", "m1"}}), Json(true));
  auto rec = db_->idempotency_records().get_idempotency_key("mom:m1");
  ASSERT_TRUE(rec.ok() && rec->has_value());
  EXPECT_EQ((*rec)->operation, "generate_mom");
  EXPECT_EQ((*rec)->status, "triggered");
  EXPECT_EQ((*rec)->created_at, first);
  EXPECT_EQ((*rec)->updated_at, first + 90s);
  // Another status, or none of this meeting, is not a trigger.
  IdempotencyRecord other{"mom:m2", "generate_mom", "m2", "pending", first, first};
  ASSERT_TRUE(db_->idempotency_records().upsert_idempotency_key(other).ok());
  EXPECT_EQ(call("check_mom_idempotency", Json{{"meetingId", "m2"}}), Json(false));
}

// Without a managed queue even a read is refused, with an error reply naming the missing `queue`
// state.
TEST_F(UploadCommandsTest, WithoutTheQueueEveryCommandIsRefused) {
  app_.manage_queue(nullptr);
  bool failed = false;
  EXPECT_EQ(call("get_upload_queue_stats", Json::object(), &failed),
            Json("state not managed for field `queue` on command `get_upload_queue_stats`. You must call "
                 "`.manage()` "
                 "before using this command"));
  EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace quorvel::upload::testing
