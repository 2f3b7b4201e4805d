// The operations on `local_recordings`, `settings`, `idempotency_keys` and
// `vault_notes`, each against a real file.
#include "db_fixture.h"

namespace quorvel::store {
namespace {

using LibraryDb = DbTest;

// Shared INSERT head naming all eight columns. Tests append their own value tuples.
const char* kInsertLocal =
    "INSERT INTO local_recordings (meeting_id, user_id, file_path, created_at, synced_at, processed_at,"
    " upload_skipped, deleted_at) VALUES ";

TEST_F(LibraryDb, GetAndListLocalRecordings) {
  // live is plain. swept has deleted_at with a half-second fraction. odd has unparsable created_at
  // and synced_at, a +01:00 processed_at, and upload_skipped 2.
  raw().exec(std::string(kInsertLocal) +
             "('live', 'u1', '/rec/live.ogg', '2025-01-01T00:00:00+00:00', NULL, NULL, 0, NULL),"
             "('swept', 'u1', '/rec/swept.ogg', '2025-01-01T00:00:00+00:00', NULL, NULL, 0,"
             " '2025-02-01T00:00:00.5+00:00'),"
             "('odd', 'u2', '/rec/odd.ogg', 'garbage', 'not a time', '2025-01-05T01:00:00+01:00', 2, NULL);");
  auto swept = db_->local_recordings().get_local_recording("swept");
  ASSERT_TRUE(swept.ok() && swept->has_value());
  // The +00:00 text with a .5 fraction reads as the same instant as the Z form.
  EXPECT_EQ((*swept)->deleted_at, parse_rfc3339("2025-02-01T00:00:00.5Z"));

  auto odd = *db_->local_recordings().get_local_recording("odd");
  ASSERT_TRUE(odd.has_value());
  EXPECT_TRUE(odd->upload_skipped);  // any value but 0
  EXPECT_FALSE(odd->synced_at);      // unparsable optional time reads as none
  EXPECT_EQ(odd->created_at, kNow);  // unparsable required time reads as now
  EXPECT_EQ(odd->processed_at, parse_rfc3339("2025-01-05T00:00:00Z"));  // converted to UTC

  EXPECT_FALSE(db_->local_recordings().get_local_recording("nobody")->has_value());

  // The active list leaves out any row with deleted_at set, so swept is missing.
  auto active = db_->local_recordings().list_active_local_recordings();
  ASSERT_TRUE(active.ok());
  std::set<std::string> meetings;
  for (const auto& r : *active) meetings.insert(r.meeting_id);
  EXPECT_EQ(meetings, (std::set<std::string>{"live", "odd"}));

  // A row with a column of the wrong type fails the whole list.
  raw().exec(std::string(kInsertLocal) +
             "('bad', 'u1', x'01', '2025-01-01T00:00:00+00:00', NULL, NULL, 0, NULL);");
  // file_path holding a blob makes the read fail with a Database error, rather than skipping the
  // row.
  auto broken = db_->local_recordings().list_active_local_recordings();
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().kind(), UploadError::Kind::Database);
}

TEST_F(LibraryDb, RegisterSkippedRecording) {
  struct Case {
    const char* name;
    const char* existing;  // a row already there, or null
    const char* expected;  // user path created synced processed skipped deleted
  };
  // On an existing row only user, path and the skipped flag change. The created, synced, processed
  // and deleted times stay, even a deleted_at from a sweep.
  const Case cases[] = {
      {"new row", nullptr, "u2 /rec/new.ogg 2025-03-01T09:30:05.123456700+00:00 - - 1 -"},
      {"row from an enqueue keeps its times",
       "('m', 'u1', '/rec/old.ogg', '2025-01-01T00:00:00+00:00', '2025-01-02T00:00:00+00:00', NULL, 0, NULL)",
       "u2 /rec/new.ogg 2025-01-01T00:00:00+00:00 2025-01-02T00:00:00+00:00 - 1 -"},
      {"swept row stays marked deleted",
       "('m', 'u1', '/rec/old.ogg', '2025-01-01T00:00:00+00:00', NULL, '2025-01-03T00:00:00+00:00', 0,"
       " '2025-01-04T00:00:00+00:00')",
       "u2 /rec/new.ogg 2025-01-01T00:00:00+00:00 - 2025-01-03T00:00:00+00:00 1 2025-01-04T00:00:00+00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The table is cleared for each case, so no case sees another case's row.
    raw().exec("DELETE FROM local_recordings;");
    if (c.existing) raw().exec(std::string(kInsertLocal) + c.existing + ";");
    ASSERT_TRUE(db_->local_recordings().register_skipped_recording({"m", "u2", "/rec/new.ogg", kNow}).ok());
    EXPECT_EQ(
        raw().text("SELECT user_id || ' ' || file_path || ' ' || created_at || ' ' || ifnull(synced_at, '-')"
                   " || ' ' || ifnull(processed_at, '-') || ' ' || upload_skipped || ' ' ||"
                   " ifnull(deleted_at, '-') FROM local_recordings WHERE meeting_id = 'm'"),
        c.expected);
  }
}

TEST_F(LibraryDb, ProcessedOnceAndDeletedEachTime) {
  ASSERT_TRUE(db_->local_recordings().register_skipped_recording({"m", "u1", "/rec/a.ogg", kNow - 1h}).ok());
  // Only the first call returns true. The second, a minute later, returns false and leaves
  // processed_at at kNow. An unknown meeting also returns false.
  EXPECT_EQ(*db_->local_recordings().set_processed_at("m"), true);
  clock_->advance(1min);
  EXPECT_EQ(*db_->local_recordings().set_processed_at("m"), false);
  EXPECT_EQ(*db_->local_recordings().set_processed_at("nobody"), false);
  EXPECT_EQ((*db_->local_recordings().get_local_recording("m"))->processed_at, kNow);

  // Each call overwrites deleted_at. The first runs at kNow + 1min and the second at kNow + 2min,
  // and the later time is kept. An unknown meeting still reports success.
  ASSERT_TRUE(db_->local_recordings().mark_local_recording_deleted("m").ok());
  clock_->advance(1min);
  ASSERT_TRUE(db_->local_recordings().mark_local_recording_deleted("m").ok());
  EXPECT_EQ((*db_->local_recordings().get_local_recording("m"))->deleted_at, kNow + 2min);
  EXPECT_TRUE(db_->local_recordings().mark_local_recording_deleted("nobody").ok());
  EXPECT_TRUE(db_->local_recordings().list_active_local_recordings()->empty());
}

// Paths come from upload_queue whatever the status, including cancelled and failed, and from
// local_recordings, including deleted rows. /rec/a.ogg sits in both tables but is listed once, so
// there are 3 paths.
TEST_F(LibraryDb, AllRecordingPathsCoversBothTablesOnce) {
  add(entry("a", kNow, UploadStatus::Cancelled));  // /rec/a.ogg
  add(entry("b", kNow, UploadStatus::Failed));     // /rec/b.ogg
  raw().exec(std::string(kInsertLocal) +
             "('m1', 'u1', '/rec/a.ogg', '2025-01-01T00:00:00+00:00', NULL, NULL, 0, NULL),"
             "('m2', 'u1', '/rec/gone.ogg', '2025-01-01T00:00:00+00:00', NULL, NULL, 0, "
             "'2025-01-09T00:00:00+00:00');");
  auto paths = db_->local_recordings().all_recording_paths();
  ASSERT_TRUE(paths.ok());
  EXPECT_EQ(paths->size(), 3u);
  EXPECT_EQ(std::set<std::string>(paths->begin(), paths->end()),
            (std::set<std::string>{"/rec/a.ogg", "/rec/b.ogg", "/rec/gone.ogg"}));
}

// A second set_setting on the same key overwrites the value and keeps one row.
TEST_F(LibraryDb, Settings) {
  EXPECT_FALSE(db_->settings().get_setting("local_retention")->has_value());
  ASSERT_TRUE(db_->settings().set_setting("local_retention", "days_30").ok());
  ASSERT_TRUE(db_->settings().set_setting("local_retention", "after_upload_and_transcription").ok());
  EXPECT_EQ(*db_->settings().get_setting("local_retention"), "after_upload_and_transcription");
  EXPECT_EQ(raw().integer("SELECT count(*) FROM settings"), 1);
}

TEST_F(LibraryDb, IdempotencyRecords) {
  EXPECT_FALSE(db_->idempotency_records().get_idempotency_key("upload:m1")->has_value());
  // Recording twice keeps the first created_at, kNow - 1h, moves updated_at to kNow, and still
  // leaves one row.
  ASSERT_TRUE(db_->idempotency_records().record_upload_completed("m1", kNow - 1h).ok());
  ASSERT_TRUE(db_->idempotency_records().record_upload_completed("m1", kNow).ok());
  auto rec = *db_->idempotency_records().get_idempotency_key("upload:m1");
  ASSERT_TRUE(rec.has_value());
  EXPECT_EQ(std::tie(rec->key, rec->operation, rec->meeting_id, rec->status),
            std::make_tuple(std::string("upload:m1"), std::string("upload"), std::string("m1"),
                            std::string("completed")));
  EXPECT_EQ(rec->created_at, kNow - 1h);
  EXPECT_EQ(rec->updated_at, kNow);
  EXPECT_EQ(raw().integer("SELECT count(*) FROM idempotency_keys"), 1);

  // An existing key keeps its operation, meeting and creation time.
  ASSERT_TRUE(db_->idempotency_records()
                  .upsert_idempotency_key({"mom:m1", "generate_mom", "m1", "triggered", kNow - 1h, kNow - 1h})
                  .ok());
  ASSERT_TRUE(db_->idempotency_records()
                  .upsert_idempotency_key({"mom:m1", "other", "m2", "completed", kNow, kNow})
                  .ok());
  auto mom = *db_->idempotency_records().get_idempotency_key("mom:m1");
  EXPECT_EQ(std::tie(mom->operation, mom->meeting_id, mom->status),
            std::make_tuple(std::string("generate_mom"), std::string("m1"), std::string("completed")));
  EXPECT_EQ(mom->created_at, kNow - 1h);
  EXPECT_EQ(mom->updated_at, kNow);

  // A created_at that does not parse reads as the fixture clock's now.
  raw().exec("UPDATE idempotency_keys SET created_at = 'then' WHERE key = 'mom:m1';");
  EXPECT_EQ((*db_->idempotency_records().get_idempotency_key("mom:m1"))->created_at, kNow);
}

TEST_F(LibraryDb, VaultNotes) {
  EXPECT_FALSE(db_->minutes_notes().get_vault_note("m1")->has_value());
  ASSERT_TRUE(db_->minutes_notes().upsert_vault_note("m1", "/rec/a.md", "hash-1").ok());
  clock_->advance(1h);
  ASSERT_TRUE(db_->minutes_notes().upsert_vault_note("m1", "/rec/b.md", "hash-2").ok());
  auto note = *db_->minutes_notes().get_vault_note("m1");
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(note->file_path, "/rec/b.md");
  EXPECT_EQ(note->md_hash, "hash-2");
  // The second upsert, an hour later, replaces path, hash and updated_at, which is stored in
  // db_time's form, in the single row.
  EXPECT_EQ(raw().text("SELECT count(*) || ' ' || updated_at FROM vault_notes"), "1 " + t(kNow + 1h));
}

}  // namespace
}  // namespace quorvel::store
