// Opening and migrating upload_queue.db: every earlier schema version, built
// on a real file from the table layouts of each version, reaches version 5
// with its rows kept.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "store/store.h"
#include "support/raw_db.h"
#include "support/temp_dir.h"

namespace quorvel::store {
namespace {

using quorvel::testing::RawDb;
using quorvel::testing::TempDir;

// expect_schema_v5 compares whole sets, so a leftover legacy table or a missing index fails the
// check.
const std::set<std::string> kTablesV5 = {"upload_queue", "idempotency_keys", "local_recordings", "settings",
                                         "vault_notes"};
const std::set<std::string> kIndexesV5 = {"idx_upload_queue_status", "idx_upload_queue_meeting",
                                          "idx_upload_queue_user_status", "idx_idempotency_meeting",
                                          "idx_local_recordings_user"};

// The layouts as earlier releases wrote them.
const char* kQueueV1 =
    "CREATE TABLE upload_queue (id TEXT PRIMARY KEY, meeting_id TEXT NOT NULL, project_id TEXT NOT NULL,"
    " user_id TEXT NOT NULL, file_path TEXT NOT NULL, file_name TEXT NOT NULL, file_size_bytes INTEGER NOT "
    "NULL,"
    " mime_type TEXT NOT NULL DEFAULT 'audio/wav', status TEXT NOT NULL DEFAULT 'pending',"
    " retry_count INTEGER NOT NULL DEFAULT 0, max_retries INTEGER NOT NULL DEFAULT 5, error_message TEXT,"
    " error_category TEXT, next_retry_at TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL,"
    " completed_at TEXT);"
    "CREATE INDEX idx_upload_queue_status ON upload_queue(status);"
    "CREATE INDEX idx_upload_queue_meeting ON upload_queue(meeting_id);"
    "CREATE INDEX idx_upload_queue_user_status ON upload_queue(user_id, status);"
    "CREATE TABLE idempotency_keys (key TEXT PRIMARY KEY, operation TEXT NOT NULL, meeting_id TEXT NOT NULL,"
    " status TEXT NOT NULL DEFAULT 'pending', created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
    "CREATE INDEX idx_idempotency_meeting ON idempotency_keys(meeting_id);";
// build_version writes these tables only for version 1. Opening must drop them.
const char* kLegacyV1 =
    "CREATE TABLE auth_tokens (user_id TEXT PRIMARY KEY, token TEXT NOT NULL);"
    "CREATE TABLE config (key TEXT PRIMARY KEY, value TEXT);"
    "INSERT INTO auth_tokens VALUES ('u1', 'old-token');";
// Version 3 creates local_recordings without upload_skipped and deleted_at. Version 4 adds those
// columns through two separate ALTER statements, so an interrupted case can apply just one of
// them.
const char* kLocalV3 =
    "CREATE TABLE local_recordings (meeting_id TEXT PRIMARY KEY, user_id TEXT NOT NULL, file_path TEXT NOT "
    "NULL,"
    " created_at TEXT NOT NULL, synced_at TEXT, processed_at TEXT);"
    "CREATE INDEX idx_local_recordings_user ON local_recordings(user_id);";
const char* kSettingsV4 = "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);";
const char* kUploadSkippedV4 =
    "ALTER TABLE local_recordings ADD COLUMN upload_skipped INTEGER NOT NULL DEFAULT 0;";
const char* kDeletedAtV4 = "ALTER TABLE local_recordings ADD COLUMN deleted_at TEXT;";

// Builds the INSERT by concatenation. updated_at copies created, the file name is
// "u1/<meeting>.ogg", and a null completed writes SQL NULL. Example: ("q1", "m1", "synced", ...)
// gives file name 'u1/m1.ogg'.
std::string queue_row(const char* id, const char* meeting, const char* status, const char* path,
                      const char* created, const char* completed) {
  return std::string(
             "INSERT INTO upload_queue (id, meeting_id, project_id, user_id, file_path, file_name,"
             " file_size_bytes, mime_type, status, created_at, updated_at, completed_at) VALUES ('") +
         id + "', '" + meeting + "', 'p1', 'u1', '" + path + "', 'u1/" + meeting +
         ".ogg', 10, 'audio/ogg', '" + status + "', '" + created + "', '" + created + "', " +
         (completed ? std::string("'") + completed + "'" : std::string("NULL")) + ");";
}

// Builds a file as a release of `version` left it, with one synced queue row.
void build_version(const std::filesystem::path& path, int version) {
  // Steps accumulate. Version 0 gets only WAL mode and its number. Versions 1 and 2 get the queue
  // tables with row q1 and key upload:m1. Version 3 adds local_recordings with row m7, and version
  // 4 adds settings and both columns.
  RawDb raw(path);
  raw.exec("PRAGMA journal_mode=WAL;");
  if (version >= 1) {
    raw.exec(kQueueV1);
    raw.exec(queue_row("q1", "m1", "synced", "/rec/a.ogg", "2025-01-01T10:00:00+00:00",
                       "2025-01-01T10:05:00+00:00"));
    raw.exec(
        "INSERT INTO idempotency_keys VALUES ('upload:m1', 'upload', 'm1', 'completed',"
        " '2025-01-01T10:05:00+00:00', '2025-01-01T10:05:00+00:00');");
  }
  if (version == 1) raw.exec(kLegacyV1);
  if (version >= 3) {
    raw.exec(kLocalV3);
    raw.exec(
        "INSERT INTO local_recordings VALUES ('m7', 'u1', '/rec/seven.ogg', '2025-01-02T00:00:00+00:00',"
        " NULL, '2025-01-03T00:00:00+00:00');");
  }
  if (version >= 4) {
    raw.exec(kSettingsV4);
    raw.exec(kUploadSkippedV4);
    raw.exec(kDeletedAtV4);
    raw.exec("INSERT INTO settings VALUES ('local_retention', 'days_30');");
  }
  // The number is written last, so the file holds every table of that version before it claims the
  // version.
  raw.exec("PRAGMA user_version = " + std::to_string(version) + ";");
}

std::vector<std::string> column_layout(RawDb& raw, const std::string& table) {
  std::vector<std::string> out;
  for (int i = 0;; ++i) {
    auto row = raw.text(
        "SELECT name || '|' || type || '|' || \"notnull\" || '|' || ifnull(dflt_value, '') || '|' ||"
        " pk FROM pragma_table_info('" +
        table + "') WHERE cid = " + std::to_string(i));
    if (!row) break;
    out.push_back(*row);
  }
  return out;
}

// The two version 4 columns must come after the six version 3 columns, whichever path built the
// table.
void expect_schema_v5(const std::filesystem::path& path) {
  RawDb raw(path);
  EXPECT_EQ(raw.tables(), kTablesV5);
  EXPECT_EQ(raw.indexes(), kIndexesV5);
  EXPECT_EQ(raw.integer("PRAGMA user_version"), 5);
  EXPECT_EQ(column_layout(raw, "local_recordings"),
            (std::vector<std::string>{"meeting_id|TEXT|0||1", "user_id|TEXT|1||0", "file_path|TEXT|1||0",
                                      "created_at|TEXT|1||0", "synced_at|TEXT|0||0", "processed_at|TEXT|0||0",
                                      "upload_skipped|INTEGER|1|0|0", "deleted_at|TEXT|0||0"}));
}

TEST(UploadDbOpen, NewFileInMissingFolderGetsTheWholeSchema) {
  TempDir dir;
  // Neither a nor b exists, so the open has to create both folders.
  const auto path = dir / "a" / "b" / "upload_queue.db";
  auto db = open_upload_db(path);
  ASSERT_TRUE(db.ok()) << db.error().display();
  expect_schema_v5(path);
  RawDb raw(path);
  // The open leaves the file in WAL journal mode.
  EXPECT_EQ(raw.text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(column_layout(raw, "upload_queue"),
            (std::vector<std::string>{
                "id|TEXT|0||1", "meeting_id|TEXT|1||0", "project_id|TEXT|1||0", "user_id|TEXT|1||0",
                "file_path|TEXT|1||0", "file_name|TEXT|1||0", "file_size_bytes|INTEGER|1||0",
                "mime_type|TEXT|1|'audio/wav'|0", "status|TEXT|1|'pending'|0", "retry_count|INTEGER|1|0|0",
                "max_retries|INTEGER|1|5|0", "error_message|TEXT|0||0", "error_category|TEXT|0||0",
                "next_retry_at|TEXT|0||0", "created_at|TEXT|1||0", "updated_at|TEXT|1||0",
                "completed_at|TEXT|0||0"}));
  EXPECT_EQ(column_layout(raw, "idempotency_keys"),
            (std::vector<std::string>{"key|TEXT|0||1", "operation|TEXT|1||0", "meeting_id|TEXT|1||0",
                                      "status|TEXT|1|'pending'|0", "created_at|TEXT|1||0",
                                      "updated_at|TEXT|1||0"}));
  EXPECT_EQ(column_layout(raw, "settings"), (std::vector<std::string>{"key|TEXT|0||1", "value|TEXT|1||0"}));
  EXPECT_EQ(column_layout(raw, "vault_notes"),
            (std::vector<std::string>{"meeting_id|TEXT|0||1", "file_path|TEXT|1||0", "md_hash|TEXT|1||0",
                                      "updated_at|TEXT|1||0"}));
}

TEST(UploadDbOpen, EveryEarlierVersionMigratesKeepingRows) {
  // Each version starts in its own temp folder. SCOPED_TRACE tags any failure with the version it
  // came from.
  for (int version = 0; version <= 4; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    TempDir dir;
    const auto path = dir / "upload_queue.db";
    build_version(path, version);
    auto db = open_upload_db(path);
    ASSERT_TRUE(db.ok()) << db.error().display();
    expect_schema_v5(path);
    RawDb raw(path);
    if (version >= 1) {
      // From version 1 on, the synced queue row and its completed key survive the migration
      // unchanged.
      EXPECT_EQ(raw.text("SELECT status || ' ' || completed_at FROM upload_queue WHERE id = 'q1'"),
                "synced 2025-01-01T10:05:00+00:00");
      EXPECT_EQ(raw.text("SELECT status FROM idempotency_keys WHERE key = 'upload:m1'"), "completed");
    }
    if (version >= 1 && version <= 2) {  // backfilled by step 3
      // No local_recordings table exists here, so migration makes a row for m1 from q1. It copies
      // the file path and created_at, takes synced_at from completed_at, sets upload_skipped to 0,
      // and leaves processed_at and deleted_at null.
      EXPECT_EQ(
          raw.text("SELECT file_path || ' ' || created_at || ' ' || synced_at || ' ' || upload_skipped ||"
                   " ' ' || ifnull(processed_at, '-') || ' ' || ifnull(deleted_at, '-')"
                   " FROM local_recordings WHERE meeting_id = 'm1'"),
          "/rec/a.ogg 2025-01-01T10:00:00+00:00 2025-01-01T10:05:00+00:00 0 - -");
    }
    if (version >= 3) {  // an existing row gets the new columns' defaults, and no backfill runs
      EXPECT_EQ(raw.text("SELECT processed_at || ' ' || upload_skipped || ' ' || ifnull(deleted_at, '-')"
                         " FROM local_recordings WHERE meeting_id = 'm7'"),
                "2025-01-03T00:00:00+00:00 0 -");
      // The queue row q1 still produces no local row for m1 once the table already existed.
      EXPECT_EQ(raw.integer("SELECT count(*) FROM local_recordings WHERE meeting_id = 'm1'"), 0);
    }
    if (version == 4) {
      EXPECT_EQ(raw.text("SELECT value FROM settings WHERE key = 'local_retention'"), "days_30");
    }
  }
}

// m1 has two rows. The newer one, 'new', wins even though it failed, so synced_at is NULL because
// it has no completed_at. m2's only row is cancelled, so m2 gets no row and the count is 1.
TEST(UploadDbOpen, BackfillTakesEachMeetingsNewestNonCancelledRow) {
  TempDir dir;
  const auto path = dir / "upload_queue.db";
  {
    RawDb raw(path);
    raw.exec(kQueueV1);
    raw.exec(queue_row("old", "m1", "synced", "/rec/old.ogg", "2025-01-01T10:00:00+00:00",
                       "2025-01-01T10:05:00+00:00"));
    raw.exec(queue_row("new", "m1", "failed", "/rec/new.ogg", "2025-01-02T10:00:00+00:00", nullptr));
    raw.exec(queue_row("gone", "m2", "cancelled", "/rec/gone.ogg", "2025-01-03T10:00:00+00:00", nullptr));
    // Version 2 with no local_recordings table, so opening runs the backfill.
    raw.exec("PRAGMA user_version = 2;");
  }
  ASSERT_TRUE(open_upload_db(path).ok());
  RawDb raw(path);
  EXPECT_EQ(raw.integer("SELECT count(*) FROM local_recordings"), 1);
  EXPECT_EQ(raw.text("SELECT file_path || ' ' || created_at || ' ' || ifnull(synced_at, 'NULL') || ' ' ||"
                     " upload_skipped || ' ' || ifnull(deleted_at, 'NULL') FROM local_recordings"
                     " WHERE meeting_id = 'm1'"),
            "/rec/new.ogg 2025-01-02T10:00:00+00:00 NULL 0 NULL");
}

TEST(UploadDbOpen, LegacyTablesAreDropped) {
  TempDir dir;
  const auto path = dir / "upload_queue.db";
  build_version(path, 1);
  ASSERT_TRUE(open_upload_db(path).ok());
  RawDb raw(path);
  EXPECT_FALSE(raw.tables().contains("auth_tokens"));
  EXPECT_FALSE(raw.tables().contains("config"));
}

// Opening a file already at version 5 runs no migration. The legacy table stays and the free page
// count does not change.
TEST(UploadDbOpen, CurrentVersionIsLeftUntouched) {
  TempDir dir;
  const auto path = dir / "upload_queue.db";
  ASSERT_TRUE(open_upload_db(path).ok());
  {
    // Markers that a migration would remove: a legacy table (step 2 drops it)
    // and free pages (its VACUUM reclaims them).
    RawDb raw(path);
    raw.exec("CREATE TABLE auth_tokens (x TEXT);");
    // Writes 2000 rows of random hex and then drops the table, which leaves free pages that only a
    // VACUUM would give back.
    raw.exec(
        "CREATE TABLE filler (x TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
        " WHERE i < 2000) INSERT INTO filler SELECT hex(randomblob(100)) FROM n; DROP TABLE filler;");
    ASSERT_GT(raw.integer("PRAGMA freelist_count"), 0);
  }
  // Measured on a fresh connection after the one that made the pages is closed.
  const long long free_before = RawDb(path).integer("PRAGMA freelist_count");
  ASSERT_TRUE(open_upload_db(path).ok());
  RawDb raw(path);
  EXPECT_TRUE(raw.tables().contains("auth_tokens"));
  EXPECT_EQ(raw.integer("PRAGMA freelist_count"), free_before);
  EXPECT_EQ(raw.integer("PRAGMA user_version"), 5);
}

// A file claiming version 9 has no tables created or dropped. Only its user_version is set back to
// 5.
TEST(UploadDbOpen, NewerVersionOnlyGetsItsNumberSetBack) {
  TempDir dir;
  const auto path = dir / "upload_queue.db";
  {
    RawDb raw(path);
    raw.exec(kQueueV1);
    raw.exec("CREATE TABLE auth_tokens (x TEXT); PRAGMA user_version = 9;");
  }
  ASSERT_TRUE(open_upload_db(path).ok());
  RawDb raw(path);
  // idempotency_keys is there because kQueueV1 creates it, not because the open did.
  EXPECT_EQ(raw.tables(), (std::set<std::string>{"upload_queue", "idempotency_keys", "auth_tokens"}));
  EXPECT_EQ(raw.integer("PRAGMA user_version"), 5);
}

// In each case user_version still holds the older number while some statements of the next step
// have already run. The open must finish the schema without failing on the table or column that is
// already there.
TEST(UploadDbOpen, InterruptedMigrationCompletesOnNextOpen) {
  struct Case {
    const char* name;
    int version;                       // the number the interrupted start left
    std::vector<const char*> applied;  // what it had written beyond that version
  };
  const Case cases[] = {
      {"stopped after step 3", 2, {kLocalV3}},
      {"stopped inside step 4 after its first column", 3, {kSettingsV4, kUploadSkippedV4}},
      {"stopped inside step 4 after both columns", 3, {kSettingsV4, kUploadSkippedV4, kDeletedAtV4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto path = dir / "upload_queue.db";
    build_version(path, c.version);
    {
      RawDb raw(path);
      // Runs the extra statements without raising user_version, as an interrupted start would
      // leave them.
      for (const char* sql : c.applied) raw.exec(sql);
    }
    auto db = open_upload_db(path);
    ASSERT_TRUE(db.ok()) << db.error().display();
    expect_schema_v5(path);
    RawDb raw(path);
    EXPECT_EQ(raw.text("SELECT status FROM upload_queue WHERE id = 'q1'"), "synced");
  }
}

TEST(UploadDbOpen, FailuresBeforeTheConnection) {
  TempDir dir;
  { std::ofstream(dir / "plain-file") << "x"; }
  // Folders cannot be created below a regular file, so the open fails as Io. The text starts with
  // "IO error: " and carries an OS error code.
  auto io = open_upload_db(dir / "plain-file" / "sub" / "upload_queue.db");
  ASSERT_FALSE(io.ok());
  EXPECT_EQ(io.error().kind(), UploadError::Kind::Io);
  EXPECT_EQ(io.error().display().rfind("IO error: ", 0), 0u) << io.error().display();
  EXPECT_NE(io.error().display().find("(os error "), std::string::npos) << io.error().display();

  // A file name the open rejects as a Database error, before any file is created.
  auto bad_name = open_upload_db(dir / std::filesystem::path(std::string("bad\xff.db")));
  ASSERT_FALSE(bad_name.ok());
  EXPECT_EQ(bad_name.error().kind(), UploadError::Kind::Database);
  EXPECT_FALSE(std::filesystem::exists(dir / std::filesystem::path(std::string("bad\xff.db"))));

  // Not a database at all: SQLite's own message after the prefix.
  { std::ofstream(dir / "junk.db") << std::string(4096, 'j'); }
  auto junk = open_upload_db(dir / "junk.db");
  ASSERT_FALSE(junk.ok());
  // The display is the prefix plus SQLite's message, with nothing appended.
  EXPECT_EQ(junk.error().display(), "Database error: file is not a database");
}

}  // namespace
}  // namespace quorvel::store
