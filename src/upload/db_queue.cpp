// The operations of UploadDb on the table `upload_queue`.
#include <algorithm>
#include <limits>
#include <utility>

#include "upload/db.h"
#include "upload/db_try.h"

namespace quorvel::upload {

namespace {

using sqlite::Statement;

// Column order fixes the indexes in map_upload_entry_row (0 id through 16 completed_at).
// list_queue_entries and next_due_entry append WHERE and ORDER BY clauses to it.
constexpr std::string_view kEntryColumns =
    "SELECT id, meeting_id, project_id, user_id, file_path, file_name, file_size_bytes, mime_type, status, "
    "retry_count, max_retries, error_message, error_category, next_retry_at, created_at, updated_at, completed_at "
    "FROM upload_queue";

// Narrows a SQLite integer to uint32: zero or negative gives 0, and anything above 4294967295
// gives that maximum. Example: -3 gives 0, and 5000000000 gives 4294967295.
std::uint32_t clamp_u32(std::int64_t n) {
  if (n <= 0) return 0;
  return static_cast<std::uint32_t>(
      std::min<std::int64_t>(n, static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())));
}

// Adds without wrapping: when a + b would pass the uint32 maximum, the result stops at the
// maximum. Testing a > max - b avoids computing the overflowing sum.
std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t max = std::numeric_limits<std::uint32_t>::max();
  return a > max - b ? max : a + b;
}

// Binds each text in order as ?1, ?2, ...
DbStatus bind_texts(Statement& stmt, const std::vector<std::string>& params) {
  // Placeholders are numbered from 1, so params[0] binds ?1, and the SQL must have been built in
  // the same order. The first failing bind is returned and the rest are skipped.
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (auto st = stmt.bind_text(static_cast<int>(i) + 1, params[i]); !st) return st;
  }
  return {};
}

}  // namespace

// Fills an UploadEntry from a row whose columns follow kEntryColumns. created_at and updated_at
// fall back to `now` when their text does not parse; the other times stay none when their column
// is NULL. Each block's braces scope its own `v`, so the same name can be reused.
DbResult<UploadEntry> map_upload_entry_row(const Statement& row, TimePoint now) {
  UploadEntry e;
  {
    QV_DB_TRY_ASSIGN(v, row.text(0));
    e.id = std::move(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.text(1));
    e.meeting_id = std::move(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.text(2));
    e.project_id = std::move(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.text(3));
    e.user_id = std::move(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.text(4));
    e.file_path = std::move(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.text(5));
    e.file_name = std::move(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.uint64(6));
    e.file_size_bytes = v;
  }
  {
    QV_DB_TRY_ASSIGN(v, row.text(7));
    e.mime_type = std::move(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.text(8));
    e.status = parse_upload_status(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.uint32(9));
    e.retry_count = v;
  }
  {
    QV_DB_TRY_ASSIGN(v, row.uint32(10));
    e.max_retries = v;
  }
  {
    QV_DB_TRY_ASSIGN(v, row.optional_text(11));
    e.error_message = std::move(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.optional_text(12));
    // A NULL category leaves error_category unset; only present text is passed to
    // parse_error_category.
    if (v) e.error_category = parse_error_category(*v);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.optional_text(13));
    e.next_retry_at = parse_optional_timestamp_column(v);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.text(14));
    e.created_at = parse_timestamp_column(v).value_or(now);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.text(15));
    e.updated_at = parse_timestamp_column(v).value_or(now);
  }
  {
    QV_DB_TRY_ASSIGN(v, row.optional_text(16));
    e.completed_at = parse_optional_timestamp_column(v);
  }
  return e;
}

DbResult<std::vector<UploadEntry>> UploadDb::list_queue_entries(const std::optional<std::string>& user_id,
                                                                std::optional<UploadStatus> status) {
  std::lock_guard lock(mutex_);
  const TimePoint now = clock_->now();
  // WHERE 1=1 lets each optional filter start with AND. Placeholder numbers follow params.size()
  // after each push, so with only a status filter the clause is "AND status = ?1", and with both
  // filters user is ?1 and status is ?2.
  std::string sql = std::string(kEntryColumns) + " WHERE 1=1";
  std::vector<std::string> params;
  if (user_id) {
    params.push_back(*user_id);
    sql += " AND user_id = ?" + std::to_string(params.size());
  }
  if (status) {
    params.emplace_back(status_word(*status));
    sql += " AND status = ?" + std::to_string(params.size());
  }
  // Sorts by the stored created_at text, which follows time order only while every row uses the
  // one db_time format.
  sql += " ORDER BY created_at ASC";
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare(sql));
  QV_DB_TRY(bind_texts(stmt, params));
  std::vector<UploadEntry> entries;
  for (;;) {
    QV_DB_TRY_ASSIGN(has_row, stmt.step());
    if (!has_row) break;
    QV_DB_TRY_ASSIGN(entry, map_upload_entry_row(stmt, now));
    entries.push_back(std::move(entry));
  }
  return entries;
}

DbResult<std::optional<UploadEntry>> UploadDb::next_due_entry() {
  std::lock_guard lock(mutex_);
  const TimePoint now = clock_->now();
  // A pending entry is due when it has no next retry time or its text is not after now's text, so
  // the NULL written by reset_stale_uploading makes an entry due at once. LIMIT 1 after the ORDER
  // BY picks the oldest created entry.
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare(std::string(kEntryColumns) +
                                 " WHERE status = 'pending' AND (next_retry_at IS NULL OR next_retry_at <= ?1)"
                                 " ORDER BY created_at ASC LIMIT 1"));
  QV_DB_TRY(stmt.bind_text(1, db_time(now)));
  QV_DB_TRY_ASSIGN(has_row, stmt.step());
  if (!has_row) return std::optional<UploadEntry>{};
  QV_DB_TRY_ASSIGN(entry, map_upload_entry_row(stmt, now));
  return std::optional<UploadEntry>(std::move(entry));
}

DbResult<std::uint32_t> UploadDb::count_synced_for_meeting(std::string_view meeting_id) {
  std::lock_guard lock(mutex_);
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("SELECT COUNT(*) FROM upload_queue WHERE meeting_id = ?1 AND status = 'synced'"));
  QV_DB_TRY(stmt.bind_text(1, meeting_id));
  QV_DB_TRY_ASSIGN(has_row, stmt.step());
  // COUNT(*) yields one row even when nothing matches, so this branch is reached only when the
  // query returns no row, and that case is an error rather than 0.
  if (!has_row) return Err(UploadError::database("Query returned no rows"));
  QV_DB_TRY_ASSIGN(n, stmt.integer(0));
  return clamp_u32(n);
}

DbResult<QueueStats> UploadDb::queue_stats(const std::optional<std::string>& user_id) {
  std::lock_guard lock(mutex_);
  std::string sql = "SELECT status, COUNT(*) FROM upload_queue";
  if (user_id) sql += " WHERE user_id = ?1";
  sql += " GROUP BY status";
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare(sql));
  // ?1 is bound only when the WHERE clause was added, which keeps the SQL and its bindings in
  // step.
  if (user_id) QV_DB_TRY(stmt.bind_text(1, *user_id));
  QueueStats stats;
  for (;;) {
    QV_DB_TRY_ASSIGN(has_row, stmt.step());
    if (!has_row) break;
    QV_DB_TRY_ASSIGN(word, stmt.text(0));
    QV_DB_TRY_ASSIGN(n64, stmt.integer(1));
    const std::uint32_t n = clamp_u32(n64);
    // Every group adds to total, including cancelled and any status word not matched below, so
    // total can exceed the sum of the four named counts. Example: 2 pending and 1 cancelled give
    // pending 2 and total 3.
    stats.total = saturating_add(stats.total, n);
    // Fields for statuses with no rows are never assigned and keep QueueStats' defaults.
    if (word == "pending") stats.pending = n;
    else if (word == "uploading") stats.uploading = n;
    else if (word == "failed") stats.failed = n;
    else if (word == "synced") stats.synced = n;
  }
  return stats;
}

DbStatus UploadDb::enqueue_upload_tx(const UploadEntry& e, const std::optional<NewLocalRecording>& local) {
  std::lock_guard lock(mutex_);
  // Every statement up to tx.commit() runs inside this transaction, and any failed step returns
  // before the commit is reached.
  QV_DB_TRY_ASSIGN(tx, sqlite::Transaction::begin(conn_));
  {
    // This is a plain INSERT with no conflict clause, so a row that breaks any constraint on
    // upload_queue fails the whole call.
    QV_DB_TRY_ASSIGN(stmt, conn_.prepare(
                         "INSERT INTO upload_queue (id, meeting_id, project_id, user_id, file_path, file_name, "
                         "file_size_bytes, mime_type, status, retry_count, max_retries, error_message, "
                         "error_category, next_retry_at, created_at, updated_at, completed_at) VALUES (?1, ?2, ?3, "
                         "?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)"));
    QV_DB_TRY(stmt.bind_text(1, e.id));
    QV_DB_TRY(stmt.bind_text(2, e.meeting_id));
    QV_DB_TRY(stmt.bind_text(3, e.project_id));
    QV_DB_TRY(stmt.bind_text(4, e.user_id));
    QV_DB_TRY(stmt.bind_text(5, e.file_path));
    QV_DB_TRY(stmt.bind_text(6, e.file_name));
    QV_DB_TRY(stmt.bind_uint(7, e.file_size_bytes));
    QV_DB_TRY(stmt.bind_text(8, e.mime_type));
    QV_DB_TRY(stmt.bind_text(9, status_word(e.status)));
    QV_DB_TRY(stmt.bind_int(10, e.retry_count));
    QV_DB_TRY(stmt.bind_int(11, e.max_retries));
    QV_DB_TRY(stmt.bind_optional_text(12, e.error_message));
    // A missing category is stored as NULL, which map_upload_entry_row reads back as unset.
    if (e.error_category) {
      QV_DB_TRY(stmt.bind_text(13, category_word(*e.error_category)));
    } else {
      QV_DB_TRY(stmt.bind_null(13));
    }
    // Optional times go through db_time only when present; otherwise they are bound as NULL.
    QV_DB_TRY(stmt.bind_optional_text(14, e.next_retry_at ? std::optional(db_time(*e.next_retry_at)) : std::nullopt));
    QV_DB_TRY(stmt.bind_text(15, db_time(e.created_at)));
    QV_DB_TRY(stmt.bind_text(16, db_time(e.updated_at)));
    QV_DB_TRY(stmt.bind_optional_text(17, e.completed_at ? std::optional(db_time(*e.completed_at)) : std::nullopt));
    QV_DB_TRY(stmt.run());
  }
  if (local) {
    // Upsert on meeting_id: an existing row takes only the new user and path. Its created_at,
    // synced_at, processed_at, deleted_at and upload_skipped stay as they were.
    QV_DB_TRY_ASSIGN(stmt, conn_.prepare("INSERT INTO local_recordings (meeting_id, user_id, file_path, created_at) "
                                   "VALUES (?1, ?2, ?3, ?4) ON CONFLICT(meeting_id) DO UPDATE SET "
                                   "user_id = excluded.user_id, file_path = excluded.file_path"));
    QV_DB_TRY(stmt.bind_text(1, local->meeting_id));
    QV_DB_TRY(stmt.bind_text(2, local->user_id));
    QV_DB_TRY(stmt.bind_text(3, local->file_path));
    QV_DB_TRY(stmt.bind_text(4, db_time(local->created_at)));
    QV_DB_TRY(stmt.run());
  }
  return tx.commit();
}

DbStatus UploadDb::set_entry_status(std::string_view id, UploadStatus status,
                                    const std::optional<std::string>& message,
                                    std::optional<ErrorCategory> category) {
  std::lock_guard lock(mutex_);
  const TimePoint now = clock_->now();
  // There is no condition on the current status, so any entry can move to any status. A none
  // message or category stores NULL over the old values, and an unknown id matches no row.
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("UPDATE upload_queue SET status = ?1, error_message = ?2, error_category = ?3, "
                                 "updated_at = ?4 WHERE id = ?5"));
  QV_DB_TRY(stmt.bind_text(1, status_word(status)));
  QV_DB_TRY(stmt.bind_optional_text(2, message));
  if (category) {
    QV_DB_TRY(stmt.bind_text(3, category_word(*category)));
  } else {
    QV_DB_TRY(stmt.bind_null(3));
  }
  QV_DB_TRY(stmt.bind_text(4, db_time(now)));
  QV_DB_TRY(stmt.bind_text(5, id));
  return stmt.run();
}

DbStatus UploadDb::mark_failed(std::string_view id, std::string_view message) {
  std::lock_guard lock(mutex_);
  const TimePoint now = clock_->now();
  // The category is always written as 'permanent' and the retry fields are left alone. The entry
  // no longer qualifies for next_due_entry, which picks only pending rows.
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("UPDATE upload_queue SET status = 'failed', error_message = ?1, "
                                 "error_category = 'permanent', updated_at = ?2 WHERE id = ?3"));
  QV_DB_TRY(stmt.bind_text(1, message));
  QV_DB_TRY(stmt.bind_text(2, db_time(now)));
  QV_DB_TRY(stmt.bind_text(3, id));
  return stmt.run();
}

DbStatus UploadDb::mark_synced(std::string_view id) {
  std::lock_guard lock(mutex_);
  // Formatted once so that completed_at, updated_at and the recording's synced_at carry the same
  // text.
  const std::string now = db_time(clock_->now());
  {
    QV_DB_TRY_ASSIGN(stmt, conn_.prepare("UPDATE upload_queue SET status = 'synced', completed_at = ?1, updated_at = ?1, "
                                   "error_message = NULL, error_category = NULL WHERE id = ?2"));
    QV_DB_TRY(stmt.bind_text(1, now));
    QV_DB_TRY(stmt.bind_text(2, id));
    QV_DB_TRY(stmt.run());
  }
  // The meeting is found through the queue row updated just above. When the id matches no queue
  // row, the subquery yields NULL and no recording changes. The two updates are separate
  // statements, not one transaction.
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("UPDATE local_recordings SET synced_at = ?1 WHERE meeting_id = "
                                 "(SELECT meeting_id FROM upload_queue WHERE id = ?2)"));
  QV_DB_TRY(stmt.bind_text(1, now));
  QV_DB_TRY(stmt.bind_text(2, id));
  return stmt.run();
}

DbStatus UploadDb::mark_cancelled(std::string_view id) {
  std::lock_guard lock(mutex_);
  const TimePoint now = clock_->now();
  // Only status and updated_at change; the error message and category are kept.
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("UPDATE upload_queue SET status = 'cancelled', updated_at = ?1 WHERE id = ?2"));
  QV_DB_TRY(stmt.bind_text(1, db_time(now)));
  QV_DB_TRY(stmt.bind_text(2, id));
  return stmt.run();
}

DbStatus UploadDb::schedule_retry(std::string_view id, std::string_view message, ErrorCategory category) {
  std::lock_guard lock(mutex_);
  const TimePoint now = clock_->now();
  std::uint32_t count = 0;
  {
    QV_DB_TRY_ASSIGN(stmt, conn_.prepare("SELECT retry_count FROM upload_queue WHERE id = ?1"));
    QV_DB_TRY(stmt.bind_text(1, id));
    QV_DB_TRY_ASSIGN(has_row, stmt.step());
    // An unknown id is an error here, unlike in the other updates, because the new count is
    // derived from the stored one.
    if (!has_row) return Err(UploadError::database("Query returned no rows"));
    QV_DB_TRY_ASSIGN(c, stmt.uint32(0));
    count = c;
  }
  // saturating_add stops a stored count at the uint32 maximum from wrapping to 0.
  const std::uint32_t n = saturating_add(count, 1);
  // 2^(n + 1) s, capped: every n from 5 upward gives the cap.
  const std::uint64_t exponent = static_cast<std::uint64_t>(n) + 1;
  // The delay is 2^(count + 2) s for the stored count: 0 gives 4 s, 1 gives 8, 2 gives 16, 3 gives
  // 32, and 4 or more give 60. The exponent >= 6 test also keeps the shift from reaching 64 bits
  // when counts are large.
  const std::uint64_t delay = exponent >= 6 ? RETRY_DELAY_CAP_SECS
                                            : std::min<std::uint64_t>(std::uint64_t{1} << exponent,
                                                                      RETRY_DELAY_CAP_SECS);
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("UPDATE upload_queue SET status = 'pending', retry_count = ?1, error_message = ?2, "
                                 "error_category = ?3, next_retry_at = ?4, updated_at = ?5 WHERE id = ?6"));
  // This binds the new count n, not the stored one.
  QV_DB_TRY(stmt.bind_int(1, n));
  QV_DB_TRY(stmt.bind_text(2, message));
  QV_DB_TRY(stmt.bind_text(3, category_word(category)));
  QV_DB_TRY(stmt.bind_text(4, db_time(now + std::chrono::seconds(delay))));
  QV_DB_TRY(stmt.bind_text(5, db_time(now)));
  QV_DB_TRY(stmt.bind_text(6, id));
  return stmt.run();
}

DbResult<std::uint32_t> UploadDb::reset_stale_uploading() {
  std::lock_guard lock(mutex_);
  const TimePoint now = clock_->now();
  // Clearing next_retry_at makes every reset entry due at once. retry_count and the error fields
  // are untouched, so the interrupted attempt is not counted.
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("UPDATE upload_queue SET status = 'pending', next_retry_at = NULL, updated_at = ?1 "
                                 "WHERE status = 'uploading'"));
  QV_DB_TRY(stmt.bind_text(1, db_time(now)));
  QV_DB_TRY(stmt.run());
  return clamp_u32(stmt.changes());
}

DbResult<std::uint32_t> UploadDb::cleanup_old_entries(std::uint32_t days) {
  std::lock_guard lock(mutex_);
  const TimePoint now = clock_->now();
  // A span that reaches before the earliest time point saturates there.
  const std::chrono::seconds span = std::chrono::days{days};
  // room is the distance back to TimePoint::min(). Now is floored and min is ceiled to whole
  // seconds, so room never overstates that distance. A span at least this large would overflow now
  // - span.
  const std::chrono::seconds room = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()) -
                                    std::chrono::ceil<std::chrono::seconds>(TimePoint::min().time_since_epoch());
  const TimePoint cutoff = span < room ? now - span : TimePoint::min();
  // created_at is compared as text against db_time(cutoff). Entries of other statuses are kept
  // whatever their age, and with days 0 every synced or cancelled entry created before now is
  // removed.
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("DELETE FROM upload_queue WHERE status IN ('synced', 'cancelled') AND "
                                 "created_at < ?1"));
  QV_DB_TRY(stmt.bind_text(1, db_time(cutoff)));
  QV_DB_TRY(stmt.run());
  return clamp_u32(stmt.changes());
}

}  // namespace quorvel::upload
