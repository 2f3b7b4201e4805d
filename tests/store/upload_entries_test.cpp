// The operations on `upload_queue`, each against a real file.
#include <limits>
#include <thread>
#include <vector>

#include "db_fixture.h"

namespace quorvel::store {
namespace {

using QueueDb = DbTest;

std::vector<std::string> ids(const std::vector<UploadEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.id);
  return out;
}

// Every optional field is set on "full" and none on "bare", so one round trip checks that values
// survive and that absent values come back as absent rather than as defaults. The size is above 32
// bits, so it must be stored without truncation.
TEST_F(QueueDb, EntryRoundTripsEveryField) {
  UploadEntry e = entry("full", kNow - 1h, UploadStatus::Failed);
  e.file_size_bytes = 5'000'000'000ULL;
  e.retry_count = 3;
  e.max_retries = 7;
  e.error_message = "boom";
  e.error_category = ErrorCategory::AuthExpired;
  e.next_retry_at = kNow + 1ms;
  e.completed_at = kNow - 30min;
  e.updated_at = kNow - 2min;
  add(e);
  add(entry("bare", kNow));

  // Both filters are nullopt, so every row is listed, oldest created_at first; "full" was created
  // an hour before "bare", so it is index 0.
  auto listed = db_->upload_entries().list_queue_entries(std::nullopt, std::nullopt);
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 2u);
  const UploadEntry& r = (*listed)[0];
  EXPECT_EQ(std::tie(r.id, r.meeting_id, r.project_id, r.user_id, r.file_path, r.file_name, r.mime_type),
            std::tie(e.id, e.meeting_id, e.project_id, e.user_id, e.file_path, e.file_name, e.mime_type));
  EXPECT_EQ(r.file_size_bytes, e.file_size_bytes);
  EXPECT_EQ(r.status, UploadStatus::Failed);
  EXPECT_EQ(r.retry_count, 3u);
  EXPECT_EQ(r.max_retries, 7u);
  EXPECT_EQ(r.error_message, e.error_message);
  EXPECT_EQ(r.error_category, e.error_category);
  EXPECT_EQ(r.next_retry_at, e.next_retry_at);
  EXPECT_EQ(r.created_at, e.created_at);
  EXPECT_EQ(r.updated_at, e.updated_at);
  EXPECT_EQ(r.completed_at, e.completed_at);
  const UploadEntry& b = (*listed)[1];
  EXPECT_FALSE(b.error_message || b.error_category || b.next_retry_at || b.completed_at);
  // The raw column holds the retry time as text with nine fractional digits and an explicit +00:00
  // offset, so the 1 ms offset from kNow survives to the nanosecond.
  EXPECT_EQ(raw().text("SELECT next_retry_at FROM upload_queue WHERE id = 'full'"),
            "2025-03-01T09:30:05.124456700+00:00");
}

// A row is due when its status is pending and its next_retry_at is either absent or not later than
// the clock. Among due rows the one created earliest wins.
TEST_F(QueueDb, NextDueEntry) {
  struct Row {
    const char* id;
    std::chrono::minutes created_ago;
    UploadStatus status;
    // Negative offsets place the retry time in the past; nullopt leaves next_retry_at unset.
    std::optional<std::chrono::nanoseconds> retry_in;  // next_retry_at relative to now
  };
  struct Case {
    const char* name;
    std::vector<Row> rows;
    std::optional<std::string> expected;
  };
  using S = UploadStatus;
  // In "oldest due entry first", all three rows are due: b has no retry time, and a and c have
  // past ones. The answer is a because it was created 9 min ago, ahead of b at 5 and c at 1. In "a
  // later retry time makes way", older is skipped until its retry minute passes.
  const Case cases[] = {
      {"empty queue", {}, std::nullopt},
      {"a later retry time makes way for a newer entry",
       {{"older", 10min, S::Pending, 1min}, {"newer", 5min, S::Pending, std::nullopt}},
       "newer"},
      {"a retry time equal to now is due", {{"now", 1min, S::Pending, 0ns}}, "now"},
      {"a retry time one nanosecond ahead is not", {{"later", 1min, S::Pending, 1ns}}, std::nullopt},
      {"a past retry time is due", {{"past", 1min, S::Pending, -1s}}, "past"},
      {"oldest due entry first",
       {{"b", 5min, S::Pending, std::nullopt}, {"a", 9min, S::Pending, -5s}, {"c", 1min, S::Pending, -9s}},
       "a"},
      {"only settled and running entries",
       {{"f", 9min, S::Failed, std::nullopt},
        {"s", 8min, S::Synced, std::nullopt},
        {"x", 7min, S::Cancelled, std::nullopt},
        {"u", 6min, S::Uploading, std::nullopt}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The table is cleared each round, so no case sees rows left over from an earlier case.
    raw().exec("DELETE FROM upload_queue;");
    for (const Row& r : c.rows) {
      UploadEntry e = entry(r.id, kNow - r.created_ago, r.status);
      if (r.retry_in) e.next_retry_at = kNow + *r.retry_in;
      add(e);
    }
    auto due = db_->upload_entries().next_due_entry();
    ASSERT_TRUE(due.ok());
    // A missing row and a wrong id both fail the comparison, because only the id of a present row
    // is compared with the expected value.
    EXPECT_EQ(due->has_value() ? std::optional((*due)->id) : std::nullopt, c.expected);
  }
}

// The same data as the first NextDueEntry case, but here the fixture clock moves instead of the
// data. After one minute, older's retry time equals now, and the oldest due row wins.
TEST_F(QueueDb, RetryTimeComesDueAsTheClockMoves) {
  UploadEntry older = entry("older", kNow - 10min);
  older.next_retry_at = kNow + 1min;
  add(older);
  add(entry("newer", kNow - 5min));
  EXPECT_EQ((*db_->upload_entries().next_due_entry())->id, "newer");
  clock_->advance(1min);
  EXPECT_EQ((*db_->upload_entries().next_due_entry())->id, "older");
}

// Each retry waits 4 s times two to the power of the old retry_count, capped at 60 s. For example,
// 3 gives 4·8 = 32 s, and 4 would give 64 s but is capped at 60. The count saturates at the uint32
// maximum instead of wrapping to zero.
TEST_F(QueueDb, ScheduleRetryBacksOffAndCaps) {
  struct Case {
    std::uint32_t from;
    std::uint32_t to;
    std::chrono::seconds delay;
  };
  const Case cases[] = {
      {0, 1, 4s},
      {1, 2, 8s},
      {2, 3, 16s},
      {3, 4, 32s},
      {4, 5, 60s},
      {40, 41, 60s},
      {std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::uint32_t>::max(), 60s}};
  for (const auto& c : cases) {
    SCOPED_TRACE("retry_count " + std::to_string(c.from));
    const std::string id = "e" + std::to_string(c.from);
    raw().exec("DELETE FROM upload_queue;");
    // The row starts as uploading, so the case also checks that schedule_retry moves it back to
    // pending.
    UploadEntry e = entry(id, kNow - 1h, UploadStatus::Uploading);
    e.retry_count = c.from;
    add(e);
    ASSERT_TRUE(db_->upload_entries().schedule_retry(id, "timeout", ErrorCategory::Retriable).ok());
    auto rows = db_->upload_entries().list_queue_entries(std::nullopt, std::nullopt);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 1u);
    const UploadEntry& r = rows->front();
    ASSERT_EQ(r.id, id);
    EXPECT_EQ(r.status, UploadStatus::Pending);
    EXPECT_EQ(r.retry_count, c.to);
    EXPECT_EQ(r.next_retry_at, kNow + c.delay);
    EXPECT_EQ(r.updated_at, kNow);
    EXPECT_EQ(r.error_message, "timeout");
    EXPECT_EQ(r.error_category, ErrorCategory::Retriable);
  }
}

// Only schedule_retry reports an unknown id, as a Database error whose display starts with
// "Database error: ". The other updates succeed silently and touch nothing, which the before/after
// snapshot of status and updated_at confirms.
TEST_F(QueueDb, UnknownIdFailsOnlyForScheduleRetry) {
  add(entry("kept", kNow - 1h));
  const auto before = raw().text("SELECT group_concat(status || updated_at) FROM upload_queue");
  auto retry = db_->upload_entries().schedule_retry("missing", "x", ErrorCategory::Permanent);
  ASSERT_FALSE(retry.ok());
  EXPECT_EQ(retry.error().kind(), UploadError::Kind::Database);
  EXPECT_EQ(retry.error().display().rfind("Database error: ", 0), 0u);
  EXPECT_TRUE(db_->upload_entries().mark_failed("missing", "x").ok());
  EXPECT_TRUE(db_->upload_entries().mark_cancelled("missing").ok());
  EXPECT_TRUE(db_->upload_entries().mark_synced("missing").ok());
  EXPECT_TRUE(db_->upload_entries()
                  .set_entry_status("missing", UploadStatus::Uploading, std::nullopt, std::nullopt)
                  .ok());
  EXPECT_EQ(raw().text("SELECT group_concat(status || updated_at) FROM upload_queue"), before);
}

// Every row starts as cancelled with an old error and retry_count 2, so each case shows that an
// update does not depend on the current status. mark_failed always writes the permanent category.
// mark_synced clears both error fields and stamps completed_at. mark_cancelled leaves the error
// fields as they were.
TEST_F(QueueDb, UpdatesReplaceWhateverStatusStands) {
  struct Case {
    const char* name;
    std::function<DbStatus(Store&)> op;
    const char* status;
    const char* message;   // expected error_message ("-" for NULL)
    const char* category;  // expected error_category ("-" for NULL)
    bool completed;        // completed_at written with now
  };
  const Case cases[] = {
      {"schedule_retry",
       [](Store& d) { return d.upload_entries().schedule_retry("e", "net", ErrorCategory::Retriable); },
       "pending", "net", "retriable", false},
      {"mark_failed", [](Store& d) { return d.upload_entries().mark_failed("e", "rejected"); }, "failed",
       "rejected", "permanent", false},
      {"mark_synced", [](Store& d) { return d.upload_entries().mark_synced("e"); }, "synced", "-", "-", true},
      {"set_entry_status with message and category",
       [](Store& d) {
         return d.upload_entries().set_entry_status("e", UploadStatus::Pending, "token missing",
                                                    ErrorCategory::AuthExpired);
       },
       "pending", "token missing", "auth_expired", false},
      {"set_entry_status without either clears both",
       [](Store& d) {
         return d.upload_entries().set_entry_status("e", UploadStatus::Uploading, std::nullopt, std::nullopt);
       },
       "uploading", "-", "-", false},
      {"mark_cancelled keeps the error fields",
       [](Store& d) { return d.upload_entries().mark_cancelled("e"); }, "cancelled", "old", "retriable",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    raw().exec("DELETE FROM upload_queue;");
    UploadEntry e = entry("e", kNow - 1h, UploadStatus::Cancelled);
    e.error_message = "old";
    e.error_category = ErrorCategory::Retriable;
    e.retry_count = 2;
    add(e);
    // Every operation stamps updated_at with the clock's now, as the expected string checks for
    // all cases.
    ASSERT_TRUE(c.op(*db_).ok());
    EXPECT_EQ(
        raw().text("SELECT status || ' ' || ifnull(error_message, '-') || ' ' || ifnull(error_category, '-')"
                   " || ' ' || updated_at FROM upload_queue"),
        std::string(c.status) + " " + c.message + " " + c.category + " " + t(kNow));
    EXPECT_EQ(raw().text("SELECT completed_at FROM upload_queue"),
              c.completed ? std::optional(t(kNow)) : std::nullopt);
    // schedule_retry is left out here because it is the only operation that increments
    // retry_count.
    if (std::string(c.name) != "schedule_retry") {
      EXPECT_EQ(raw().integer("SELECT retry_count FROM upload_queue"), 2);
    }
  }
}

// mark_synced also writes synced_at on the local_recordings row of the entry's meeting. An entry
// whose meeting has no such row still succeeds, as e2 shows.
TEST_F(QueueDb, MarkSyncedStampsTheMeetingsLocalRecording) {
  add(entry("e1", kNow - 1h, UploadStatus::Uploading, "u1", "m1"),
      NewLocalRecording{"m1", "u1", "/rec/e1.ogg", kNow - 1h});
  add(entry("e2", kNow - 1h, UploadStatus::Uploading, "u1", "m2"));  // no local row: not an error
  ASSERT_TRUE(db_->upload_entries().mark_synced("e1").ok());
  ASSERT_TRUE(db_->upload_entries().mark_synced("e2").ok());
  EXPECT_EQ(raw().text("SELECT synced_at FROM local_recordings WHERE meeting_id = 'm1'"), t(kNow));
  EXPECT_EQ(raw().integer("SELECT count(*) FROM upload_queue WHERE status = 'synced'"), 2);
}

// Cancelled rows count toward total but in no bucket. The same holds for the "paused" text: "odd"
// is in total but not in pending, so the totals are 8 against 2+1+1+2, and 6 against 1+0+1+2 for
// u1.
TEST_F(QueueDb, QueueStatsPerScope) {
  EXPECT_EQ(db_->upload_entries().queue_stats(std::nullopt)->total, 0u);
  add(entry("c1", kNow - 9min, UploadStatus::Cancelled, "u1"));
  {
    QueueStats s = *db_->upload_entries().queue_stats(std::nullopt);
    EXPECT_EQ(std::tie(s.pending, s.uploading, s.failed, s.synced, s.total),
              std::make_tuple(0u, 0u, 0u, 0u, 1u));
  }
  add(entry("p1", kNow - 8min, UploadStatus::Pending, "u1"));
  add(entry("p2", kNow - 7min, UploadStatus::Pending, "u2"));
  add(entry("up", kNow - 6min, UploadStatus::Uploading, "u2"));
  add(entry("f1", kNow - 5min, UploadStatus::Failed, "u1"));
  add(entry("s1", kNow - 4min, UploadStatus::Synced, "u1"));
  add(entry("s2", kNow - 3min, UploadStatus::Synced, "u1"));
  add(entry("odd", kNow - 2min, UploadStatus::Pending, "u1"));
  // The raw update writes a status text that the UploadStatus values do not produce, so the row's
  // handling by stats and by listing can be observed.
  raw().exec("UPDATE upload_queue SET status = 'paused' WHERE id = 'odd';");
  struct Case {
    std::optional<std::string> user;
    std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t> counts;
  };
  const Case cases[] = {{std::nullopt, {2, 1, 1, 2, 8}},
                        {"u1", {1, 0, 1, 2, 6}},
                        {"u2", {1, 1, 0, 0, 2}},
                        {"nobody", {0, 0, 0, 0, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user.value_or("all users"));
    auto s = db_->upload_entries().queue_stats(c.user);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(std::tie(s->pending, s->uploading, s->failed, s->synced, s->total), c.counts);
  }
}

// Rows come back in created_at order: a (9 min), b (5), d (3), odd (2), c (1). The status filter
// matches the stored text, so "odd" is excluded from Pending filters even though it reads back as
// pending.
TEST_F(QueueDb, ListFiltersByUserAndStatusOldestFirst) {
  add(entry("b", kNow - 5min, UploadStatus::Pending, "u1"));
  add(entry("a", kNow - 9min, UploadStatus::Failed, "u1"));
  add(entry("c", kNow - 1min, UploadStatus::Pending, "u2"));
  add(entry("d", kNow - 3min, UploadStatus::Pending, "u1"));
  add(entry("odd", kNow - 2min, UploadStatus::Pending, "u1"));
  raw().exec("UPDATE upload_queue SET status = 'paused' WHERE id = 'odd';");
  struct Case {
    const char* name;
    std::optional<std::string> user;
    std::optional<UploadStatus> status;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"no filter", std::nullopt, std::nullopt, {"a", "b", "d", "odd", "c"}},
      {"user only", "u1", std::nullopt, {"a", "b", "d", "odd"}},
      {"status only", std::nullopt, UploadStatus::Pending, {"b", "d", "c"}},
      {"user and status", "u1", UploadStatus::Pending, {"b", "d"}},
      {"user and status, other user", "u2", UploadStatus::Failed, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto listed = db_->upload_entries().list_queue_entries(c.user, c.status);
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(ids(*listed), c.expected);
  }
  auto all = *db_->upload_entries().list_queue_entries(std::nullopt, std::nullopt);
  // Index 3 is "odd", the fourth oldest row.
  EXPECT_EQ(all[3].status, UploadStatus::Pending);  // "paused" reads as pending
}

// Some malformed values fall back on read: an unparsable created_at becomes the clock's now, an
// unparsable next_retry_at becomes none, and an unknown category becomes retriable. Integers that
// do not fit their field, or values of the wrong SQLite type, make the whole read fail as a
// Database error.
TEST_F(QueueDb, RowConversion) {
  struct Case {
    const char* name;
    const char* update;  // applied to the one row
    bool ok;
  };
  const Case cases[] = {
      {"created_at that is not a time reads as now", "created_at = 'yesterday'", true},
      {"next_retry_at that is not a time reads as none", "next_retry_at = 'soon'", true},
      {"unknown category reads as retriable", "error_category = 'weird'", true},
      {"negative retry count", "retry_count = -1", false},
      {"retry count beyond 32 bits", "retry_count = 4294967296", false},
      {"negative size", "file_size_bytes = -5", false},
      {"text in an integer column", "retry_count = 'many'", false},
      {"blob in a text column", "mime_type = x'00ff'", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    raw().exec("DELETE FROM upload_queue;");
    // This pending row has no retry time, so next_due_entry reads it too, and both read paths are
    // exercised on the same malformed row.
    add(entry("r", kNow - 1h));
    raw().exec(std::string("UPDATE upload_queue SET ") + c.update + ";");
    auto listed = db_->upload_entries().list_queue_entries(std::nullopt, std::nullopt);
    auto due = db_->upload_entries().next_due_entry();
    EXPECT_EQ(listed.ok(), c.ok);
    EXPECT_EQ(due.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(listed.error().kind(), UploadError::Kind::Database);
      continue;
    }
    ASSERT_EQ(listed->size(), 1u);
    const UploadEntry& e = listed->front();
    if (std::string(c.name).starts_with("created_at")) {
      EXPECT_EQ(e.created_at, kNow);
    }
    if (std::string(c.name).starts_with("next_retry_at")) {
      EXPECT_FALSE(e.next_retry_at);
    }
    if (std::string(c.name).starts_with("unknown")) {
      EXPECT_EQ(e.error_category, ErrorCategory::Retriable);
    }
  }
}

// Only synced and cancelled rows whose created_at is strictly older than the given number of days
// are deleted. synced-exactly-7d survives the 7-day cutoff. synced-8d is deleted although it
// completed an hour ago, so completed_at plays no part. Failed and pending rows stay at any age.
TEST_F(QueueDb, CleanupDeletesOnlyOldSettledEntries) {
  UploadEntry synced_old = entry("synced-8d", kNow - 24h * 8, UploadStatus::Synced);
  synced_old.completed_at = kNow - 1h;
  add(synced_old);
  add(entry("cancelled-8d", kNow - 24h * 8, UploadStatus::Cancelled));
  add(entry("cancelled-6d", kNow - 24h * 6, UploadStatus::Cancelled));
  add(entry("failed-90d", kNow - 24h * 90, UploadStatus::Failed));
  add(entry("pending-90d", kNow - 24h * 90, UploadStatus::Pending));
  add(entry("synced-exactly-7d", kNow - 24h * 7, UploadStatus::Synced));
  auto n = db_->upload_entries().cleanup_old_entries(7);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, 2u);
  EXPECT_EQ(raw().column("SELECT id FROM upload_queue"),
            (std::set<std::string>{"cancelled-6d", "failed-90d", "pending-90d", "synced-exactly-7d"}));
  // A span longer than the clock reaches deletes nothing and does not wrap.
  EXPECT_EQ(*db_->upload_entries().cleanup_old_entries(std::numeric_limits<std::uint32_t>::max()), 0u);
}

// Every uploading row goes back to pending with next_retry_at cleared, so it is due at once.
// retry_count and error_message are kept, updated_at becomes now, and the return value counts the
// changed rows. Other statuses are untouched, so a second call finds nothing.
TEST_F(QueueDb, ResetStaleUploadingMakesThemDueAtOnce) {
  UploadEntry a = entry("a", kNow - 1h, UploadStatus::Uploading);
  a.retry_count = 2;
  a.next_retry_at = kNow + 1h;
  a.error_message = "kept";
  add(a);
  add(entry("b", kNow - 50min, UploadStatus::Uploading));
  add(entry("c", kNow - 40min, UploadStatus::Failed));
  auto n = db_->upload_entries().reset_stale_uploading();
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, 2u);
  EXPECT_EQ(raw().text("SELECT status || ' ' || retry_count || ' ' || ifnull(next_retry_at, '-') || ' ' ||"
                       " error_message || ' ' || updated_at FROM upload_queue WHERE id = 'a'"),
            "pending 2 - kept " + t(kNow));
  EXPECT_EQ(raw().text("SELECT status FROM upload_queue WHERE id = 'c'"), "failed");
  EXPECT_EQ(*db_->upload_entries().reset_stale_uploading(), 0u);
}

// The queue row and the local_recordings row go in one transaction. A duplicate queue id rolls
// back the local row too, and a failed attempt leaves no transaction open to block the next write.
TEST_F(QueueDb, EnqueueWritesBothRowsOrNeither) {
  add(entry("dup", kNow - 1h, UploadStatus::Pending, "u1", "m1"));
  auto again = db_->upload_entries().enqueue_upload_tx(entry("dup", kNow, UploadStatus::Pending, "u1", "m9"),
                                                       NewLocalRecording{"m9", "u1", "/rec/m9.ogg", kNow});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().display(), "Database error: UNIQUE constraint failed: upload_queue.id");
  EXPECT_EQ(raw().integer("SELECT count(*) FROM local_recordings"), 0);

  // A size that SQLite cannot hold fails before anything is written.
  UploadEntry huge = entry("huge", kNow, UploadStatus::Pending, "u1", "m8");
  // The uint64 maximum is beyond SQLite's signed 64-bit integer range, so the insert is refused
  // and neither row is written.
  huge.file_size_bytes = std::numeric_limits<std::uint64_t>::max();
  EXPECT_FALSE(
      db_->upload_entries().enqueue_upload_tx(huge, NewLocalRecording{"m8", "u1", "/rec/m8.ogg", kNow}).ok());
  EXPECT_EQ(raw().integer("SELECT count(*) FROM upload_queue"), 1);
  EXPECT_EQ(raw().integer("SELECT count(*) FROM local_recordings"), 0);

  // The connection is usable afterwards: no transaction left open.
  add(entry("next", kNow, UploadStatus::Pending, "u1", "m2"),
      NewLocalRecording{"m2", "u1", "/rec/m2.ogg", kNow});
  EXPECT_EQ(raw().integer("SELECT count(*) FROM local_recordings"), 1);
}

// Enqueuing for a meeting that already has a local row overwrites only user_id and file_path.
// created_at, the synced, processed and deleted stamps, and upload_skipped all keep their earlier
// values.
TEST_F(QueueDb, EnqueueKeepsAnExistingLocalRowApartFromUserAndPath) {
  raw().exec(
      "INSERT INTO local_recordings (meeting_id, user_id, file_path, created_at, synced_at, processed_at,"
      " upload_skipped, deleted_at) VALUES ('m1', 'old-user', '/rec/old.ogg', '2025-01-01T00:00:00+00:00',"
      " '2025-01-02T00:00:00+00:00', '2025-01-03T00:00:00+00:00', 1, '2025-01-04T00:00:00+00:00');");
  add(entry("e", kNow, UploadStatus::Pending, "u2", "m1"),
      NewLocalRecording{"m1", "u2", "/rec/new.ogg", kNow});
  EXPECT_EQ(raw().text("SELECT user_id || ' ' || file_path || ' ' || created_at || ' ' || synced_at || ' ' ||"
                       " processed_at || ' ' || upload_skipped || ' ' || deleted_at FROM local_recordings"),
            "u2 /rec/new.ogg 2025-01-01T00:00:00+00:00 2025-01-02T00:00:00+00:00 2025-01-03T00:00:00+00:00 1 "
            "2025-01-04T00:00:00+00:00");
}

TEST_F(QueueDb, CountSyncedForMeeting) {
  add(entry("a", kNow - 3min, UploadStatus::Synced, "u1", "m1"));
  add(entry("b", kNow - 2min, UploadStatus::Synced, "u1", "m1"));
  add(entry("c", kNow - 1min, UploadStatus::Failed, "u1", "m1"));
  add(entry("d", kNow - 1min, UploadStatus::Synced, "u1", "m2"));
  EXPECT_EQ(*db_->upload_entries().count_synced_for_meeting("m1"), 2u);
  EXPECT_EQ(*db_->upload_entries().count_synced_for_meeting("m3"), 0u);
}

// Four threads each enqueue 50 entries while reading stats and the due entry. No call may fail,
// and none of the 200 inserts may be lost, which the final total checks.
TEST_F(QueueDb, ConcurrentCallersShareTheOneConnection) {
  constexpr int kThreads = 4;
  constexpr int kEach = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kEach; ++i) {
        // Ids combine the thread and loop index, so no two inserts collide on the primary key.
        const std::string id = std::to_string(t) + "-" + std::to_string(i);
        EXPECT_TRUE(db_->upload_entries().enqueue_upload_tx(entry(id, kNow), std::nullopt).ok());
        EXPECT_TRUE(db_->upload_entries().queue_stats(std::nullopt).ok());
        EXPECT_TRUE(db_->upload_entries().next_due_entry().ok());
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(db_->upload_entries().queue_stats(std::nullopt)->total,
            static_cast<std::uint32_t>(kThreads * kEach));
}

}  // namespace
}  // namespace quorvel::store
