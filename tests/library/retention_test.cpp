// Local retention per setting and the start-up orphan sweep, with the
// injected clock and file times set by hand.
#include "library/retention.h"

#include "library/text.h"
#include "library_fixture.h"
#include "store/time_format.h"
#include "support/log_capture.h"
#include "support/raw_db.h"

namespace quorvel::library::testing {
namespace {

using Outcome = commands::Outcome;

class Retention : public LibraryTest {
 protected:
  // A processed row for `meeting`, registered `age` before now, with a file.
  fs::path processed(const std::string& meeting, std::chrono::seconds age, bool synced, bool skipped) {
    const fs::path file = rec("Meeting " + meeting + ".ogg");
    store::UploadEntry e;
    e.id = "q-" + meeting;
    e.meeting_id = meeting;
    e.project_id = "p";
    e.user_id = "u";
    e.file_path = file.string();
    e.file_name = "u/" + meeting + ".ogg";
    e.mime_type = "audio/ogg";
    e.status = store::UploadStatus::Failed;
    e.created_at = e.updated_at = kNow - age;
    if (skipped) {
      EXPECT_TRUE(
          db_->local_recordings().register_skipped_recording({meeting, "u", file.string(), kNow - age}).ok());
    } else {
      EXPECT_TRUE(db_->upload_entries()
                      .enqueue_upload_tx(e, store::NewLocalRecording{meeting, "u", file.string(), kNow - age})
                      .ok());
      if (synced) {
        EXPECT_TRUE(db_->upload_entries().mark_synced(e.id).ok());
      }
    }
    EXPECT_TRUE(*db_->local_recordings().set_processed_at(meeting));
    return file;
  }
  SweepReport sweep() { return apply_local_retention(*db_, *clock_); }
  void choose(LocalRetention r) {
    ASSERT_TRUE(db_->settings().set_setting("local_retention", retention_name(r)).ok());
  }
};

TEST_F(Retention, SettingRoundTripsAndUnknownValuesReadAsKeep) {
  for (const char* name : {"days_30", "after_upload_and_transcription", "keep_until_deleted"}) {
    SCOPED_TRACE(name);
    Outcome set = run("set_local_retention", {{"retention", std::string(name)}});
    EXPECT_EQ(set.json.dump(), R"({"deleted":0,"alreadyGone":0,"failed":0})");
    EXPECT_EQ(*db_->settings().get_setting("local_retention"), name);
    EXPECT_EQ(run("get_local_retention").json, name);
  }
  for (const char* stored : {"days30", "", "Days_30"}) {
    SCOPED_TRACE(stored);
    ASSERT_TRUE(db_->settings().set_setting("local_retention", stored).ok());
    EXPECT_EQ(run("get_local_retention").json, "keep_until_deleted");
  }
}

TEST_F(Retention, CandidatesPerSetting) {
  const auto days30 = std::chrono::seconds{RETENTION_DAYS_30_SECONDS};
  struct Case {
    const char* name;
    LocalRetention retention;
    std::chrono::seconds age;
    bool synced, skipped;
    bool deleted;
  };
  using R = LocalRetention;
  const Case cases[] = {
      {"keep deletes nothing", R::KeepUntilDeleted, days30 * 10, true, false, false},
      {"30 days: exactly 30 days old", R::Days30, days30, true, false, true},
      {"30 days: one second younger", R::Days30, days30 - 1s, true, false, false},
      {"30 days: old and kept local", R::Days30, days30 * 2, false, true, true},
      {"after upload: synced", R::AfterUploadAndTranscription, 1s, true, false, true},
      {"after upload: kept local", R::AfterUploadAndTranscription, 1s, false, true, true},
      {"after upload: neither synced nor skipped", R::AfterUploadAndTranscription, 1s, false, false, false},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string meeting = "m" + std::to_string(i++);
    const fs::path file = processed(meeting, c.age, c.synced, c.skipped);
    choose(c.retention);
    SweepReport r = sweep();
    EXPECT_EQ(r.deleted, c.deleted ? 1u : 0u);
    EXPECT_EQ(r.already_gone + r.failed, 0u);
    EXPECT_EQ(fs::exists(file), !c.deleted);
    EXPECT_EQ((*db_->local_recordings().get_local_recording(meeting))->deleted_at.has_value(), c.deleted);
    if (!c.deleted) {  // out of the way of the next case
      choose(R::KeepUntilDeleted);
      ASSERT_TRUE(db_->local_recordings().mark_local_recording_deleted(meeting).ok());
    }
  }
}

TEST_F(Retention, UnprocessedRowsWaitUntilMarkedProcessed) {
  const fs::path file = rec("recording_1.ogg");
  choose(LocalRetention::AfterUploadAndTranscription);
  ASSERT_EQ(run("register_local_recording", {{"meetingId", std::string("m1")},
                                             {"userId", std::string("u")},
                                             {"filePath", file.string()},
                                             {"displayName", std::optional<std::string>("Weekly")}})
                .json,
            (folder_ / "Weekly.ogg").string());
  rec("Weekly.md", "# minutes");
  EXPECT_EQ(sweep().deleted, 0u);  // not processed yet
  EXPECT_TRUE(run("mark_local_recording_processed", {{"meetingId", std::string("m1")}}).json.is_null());
  EXPECT_FALSE(fs::exists(folder_ / "Weekly.ogg"));
  EXPECT_TRUE(fs::exists(folder_ / "Weekly.md"));  // minutes stay
  EXPECT_TRUE(run("mark_local_recording_processed", {{"meetingId", std::string("nobody")}}).json.is_null());
}

TEST_F(Retention, GoneOutsideAndBusyFiles) {
  choose(LocalRetention::AfterUploadAndTranscription);
  const fs::path gone = processed("gone", 1s, false, true);
  fs::remove(gone);
  std::ofstream(dir_ / "outside.ogg") << "x";
  ASSERT_TRUE(db_->local_recordings()
                  .register_skipped_recording({"out", "u", (dir_ / "outside.ogg").string(), kNow})
                  .ok());
  ASSERT_TRUE(*db_->local_recordings().set_processed_at("out"));
  // Kept local, processed, and enqueued again: the pending upload protects it.
  const fs::path busy = processed("busy", 1s, false, true);
  store::UploadEntry e;
  e.id = "q-busy";
  e.meeting_id = "busy";
  e.project_id = "p";
  e.user_id = "u";
  e.file_path = busy.string();
  e.file_name = "u/busy.ogg";
  e.mime_type = "audio/ogg";
  e.created_at = e.updated_at = kNow;
  ASSERT_TRUE(db_->upload_entries()
                  .enqueue_upload_tx(e, store::NewLocalRecording{"busy", "u", busy.string(), kNow})
                  .ok());

  SweepReport first = sweep();
  EXPECT_EQ(to_json(first).dump(), R"({"deleted":0,"alreadyGone":1,"failed":1})");
  EXPECT_EQ(debug_text(first), "SweepReport { deleted: 0, already_gone: 1, failed: 1 }");
  SweepReport second = sweep();
  EXPECT_EQ(to_json(second).dump(), R"({"deleted":0,"alreadyGone":0,"failed":1})");
  EXPECT_TRUE(fs::exists(dir_ / "outside.ogg"));
  EXPECT_TRUE(fs::exists(busy));

  ASSERT_TRUE(db_->upload_entries().mark_synced("q-busy").ok());
  EXPECT_EQ(sweep().deleted, 1u);
  EXPECT_FALSE(fs::exists(busy));
}

// A file that cannot be deleted is counted as failed and logged; its row stays
// a candidate for the next sweep.
TEST_F(Retention, UndeletableFileCountsAsFailedAndIsLogged) {
  choose(LocalRetention::AfterUploadAndTranscription);
  const fs::path stuck = folder_ / "Stuck.ogg";
  fs::create_directory(stuck);  // unlink refuses a folder
  ASSERT_TRUE(db_->local_recordings().register_skipped_recording({"stuck", "u", stuck.string(), kNow}).ok());
  ASSERT_TRUE(*db_->local_recordings().set_processed_at("stuck"));

  quorvel::testing::LogCapture log("quorvel_lib::commands::library");
  SweepReport r = sweep();
  EXPECT_EQ(to_json(r).dump(), R"({"deleted":0,"alreadyGone":0,"failed":1})");
  EXPECT_EQ(log.count("warning local retention could not delete " + stuck.string() +
                      ": Is a directory (os error 21)"),
            1);
  EXPECT_EQ(log.count("info local retention sweep (after_upload_and_transcription): "
                      "SweepReport { deleted: 0, already_gone: 0, failed: 1 }"),
            1);
  EXPECT_FALSE((*db_->local_recordings().get_local_recording("stuck"))->deleted_at.has_value());
  EXPECT_EQ(sweep().failed, 1u);
}

// A row that names a link is never followed: the link counts as failed and
// what it points to (here another meeting's recording that is not uploaded
// yet) stays, sweep after sweep.
TEST_F(Retention, LinksAreNeverFollowed) {
  choose(LocalRetention::AfterUploadAndTranscription);
  const fs::path unsynced = rec("Other meeting.ogg", "unsynced audio");
  const fs::path outside = dir_ / "outside.ogg";
  std::ofstream(outside) << "outside audio";
  fs::create_directory(folder_ / "real");
  const fs::path nested = folder_ / "real" / "Nested.ogg";
  std::ofstream(nested) << "nested audio";
  fs::create_directory_symlink(folder_ / "real", folder_ / "linked");
  struct Case {
    const char* meeting;
    fs::path link;    // the row's path
    fs::path target;  // what must survive; empty for a dangling link
  };
  const Case cases[] = {
      {"to-unsynced", folder_ / "Link to other.ogg", unsynced},
      {"to-outside", folder_ / "Link to outside.ogg", outside},
      {"dangling", folder_ / "Dangling.ogg", {}},
      {"through-linked-folder", folder_ / "linked" / "Nested.ogg", nested},
  };
  for (const auto& c : cases) {
    if (c.link.parent_path() == folder_) {
      fs::create_symlink(c.target.empty() ? folder_ / "never-there.ogg" : c.target, c.link);
    }
    ASSERT_TRUE(
        db_->local_recordings().register_skipped_recording({c.meeting, "u", c.link.string(), kNow}).ok());
    ASSERT_TRUE(*db_->local_recordings().set_processed_at(c.meeting));
  }
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(to_json(sweep()).dump(), R"({"deleted":0,"alreadyGone":0,"failed":4})");
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meeting);
    if (!c.target.empty()) {
      EXPECT_TRUE(fs::is_regular_file(c.target));
    }
    EXPECT_TRUE(fs::exists(fs::symlink_status(c.link)));
    EXPECT_FALSE((*db_->local_recordings().get_local_recording(c.meeting))->deleted_at.has_value());
  }
  EXPECT_EQ(read(unsynced), "unsynced audio");
}

// An unreadable database skips the sweep with a warning and touches nothing.
TEST_F(Retention, UnreadableDatabaseSkipsTheSweep) {
  choose(LocalRetention::AfterUploadAndTranscription);
  const fs::path file = processed("m1", 1s, true, false);
  quorvel::testing::RawDb(dir_ / "data" / "upload_queue.db")
      .exec("ALTER TABLE local_recordings RENAME TO gone;");
  quorvel::testing::LogCapture log("quorvel_lib::commands::library");
  EXPECT_EQ(to_json(sweep()).dump(), R"({"deleted":0,"alreadyGone":0,"failed":0})");
  EXPECT_EQ(
      log.count("warning local retention sweep skipped: Database error: no such table: local_recordings"), 1);
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(Retention, OrphanSweep) {
  // The first sweep stores its moment and deletes nothing, even old files.
  const fs::path before = rec("recording_1600000000.ogg");
  set_mtime(before, kNow - 24h * 30);
  EXPECT_EQ(sweep_orphan_recordings(*db_, *clock_), 0u);
  EXPECT_EQ(*db_->settings().get_setting("orphan_sweep_since"), store::db_time(kNow));
  EXPECT_TRUE(fs::exists(before));

  clock_->advance(24h * 20);
  const WallTime now = kNow + 24h * 20;
  struct File {
    const char* name;
    WallTime written;
    bool swept;
  };
  const File files[] = {
      {"recording_1700000000.ogg", now - 24h * 7, true},
      {"recovered_1700000001.ogg", now - 24h * 8, true},
      {"recording_1700000002.ogg", now - 24h * 6, false},
      {"recording_1700000003.ogg", now - 24h * 10, false},  // registered
      {"Weekly sync.ogg", now - 24h * 10, false},           // named after its meeting
      {"recording_1.wav", now - 24h * 10, false},
  };
  for (const auto& f : files) set_mtime(rec(f.name), f.written);
  ASSERT_TRUE(
      db_->local_recordings()
          .register_skipped_recording({"m", "u", (folder_ / "recording_1700000003.ogg").string(), kNow})
          .ok());
  fs::create_symlink(folder_ / "recording_1700000002.ogg", folder_ / "recording_1700000009.ogg");

  {
    quorvel::testing::LogCapture log("quorvel_lib::commands::library");
    EXPECT_EQ(sweep_orphan_recordings(*db_, *clock_), 2u);
    EXPECT_EQ(log.count("info orphan sweep removed 2 unsaved recording(s)"), 1);
  }
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(fs::exists(folder_ / f.name), !f.swept);
  }
  EXPECT_TRUE(fs::exists(before));  // last written before the first sweep
  EXPECT_TRUE(fs::is_symlink(folder_ / "recording_1700000009.ogg"));
  EXPECT_EQ(*db_->settings().get_setting("orphan_sweep_since"), store::db_time(kNow));  // never moved

  ASSERT_TRUE(db_->settings().set_setting("orphan_sweep_since", "not a time").ok());
  set_mtime(rec("recording_1700000005.ogg"), now - 24h * 9);
  EXPECT_EQ(sweep_orphan_recordings(*db_, *clock_), 0u);
  EXPECT_TRUE(fs::exists(folder_ / "recording_1700000005.ogg"));
  EXPECT_EQ(*db_->settings().get_setting("orphan_sweep_since"), "not a time");
}

TEST_F(Retention, OrphanSweepMatchesPathsThatAreNotValidUtf8) {
  // A recordings folder whose own path holds a byte that is not UTF-8: the
  // database stores it with U+FFFD, the listing yields the raw byte.
  ::setenv("APPDATA", (dir_ / std::string("bad\xff")).c_str(), 1);
  auto folder = ensure_recordings_folder();
  ASSERT_TRUE(folder);
  folder_ = *folder;
  const fs::path claimed = rec("recording_1700000000.ogg");
  const fs::path unclaimed = rec("recording_1700000001.ogg");
  ASSERT_TRUE(db_->local_recordings().register_skipped_recording({"m", "u", path_text(claimed), kNow}).ok());
  ASSERT_NE(path_text(claimed), claimed.string());
  EXPECT_EQ(sweep_orphan_recordings(*db_, *clock_), 0u);  // stores its moment
  clock_->advance(24h * 8);
  for (const auto& p : {claimed, unclaimed}) set_mtime(p, kNow + 1h);
  EXPECT_EQ(sweep_orphan_recordings(*db_, *clock_), 1u);
  EXPECT_TRUE(fs::exists(claimed));
  EXPECT_FALSE(fs::exists(unclaimed));
}

}  // namespace
}  // namespace quorvel::library::testing
