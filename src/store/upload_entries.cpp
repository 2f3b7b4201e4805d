// The operations of the repository UploadEntries on the table `upload_queue`.
#include "store/upload_entries.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "store/db_try.h"
#include "store/row_reader.h"
#include "store/store.h"
#include "store/time_format.h"

namespace quorvel::store {

namespace {

using sqlite::Statement;

// The column order here is the order map_upload_entry_row reads them in, so both change together;
// callers append their own WHERE and ORDER BY clauses.
constexpr std::string_view kEntryColumns =
    "SELECT id, meeting_id, project_id, user_id, file_path, file_name, file_size_bytes, mime_type, status, "
    "retry_count, max_retries, error_message, error_category, next_retry_at, created_at, updated_at, "
    "completed_at "
    "FROM upload_queue";

// Counts come back as 64-bit integers; negatives become 0, and 5,000,000,000 becomes
// 4,294,967,295.
std::uint32_t clamp_u32(std::int64_t n) {
  if (n <= 0) return 0;
  return static_cast<std::uint32_t>(
      std::min<std::int64_t>(n, static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())));
}

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t max = std::numeric_limits<std::uint32_t>::max();
  // a > max - b is the overflow test, so max + 1 stays max instead of wrapping to 0.
  return a > max - b ? max : a + b;
}

// Binds each text in order as ?1, ?2, ...
DbStatus bind_texts(Statement& stmt, const std::vector<std::string>& params) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    // Parameter indices start at 1, hence i + 1.
    if (auto st = stmt.bind_text(static_cast<int>(i) + 1, params[i]); !st) return st;
  }
  return {};
}

}  // namespace

DbResult<UploadEntry> map_upload_entry_row(const Statement& row, TimePoint now) {
  UploadEntry e;
  RowReader r(row, now);
  // No column index is passed, so these reads must follow kEntryColumns position by position.
  r.text(e.id)
      .text(e.meeting_id)
      .text(e.project_id)
      .text(e.user_id)
      .text(e.file_path)
      .text(e.file_name)
      .uint64(e.file_size_bytes)
      .text(e.mime_type)
      .text_as(e.status, parse_upload_status)
      .uint32(e.retry_count)
      .uint32(e.max_retries)
      .optional_text(e.error_message)
      .optional_text_as(e.error_category, parse_error_category)
      .optional_time(e.next_retry_at)
      .time(e.created_at)
      .time(e.updated_at)
      .optional_time(e.completed_at);
  return r.finish(std::move(e));
}

DbResult<std::vector<UploadEntry>> UploadEntries::list_queue_entries(
    const std::optional<std::string>& user_id, std::optional<UploadStatus> status) {
  return store_.locked([&](sqlite::Connection& conn) -> DbResult<std::vector<UploadEntry>> {
    // now is read once under the lock and used for every row of the result.
    const TimePoint now = store_.now();
    // WHERE 1=1 lets each filter start with AND. Placeholders are numbered by the parameter count
    // so far: with only a status filter the clause is "AND status = ?1", with both it is ?1 for
    // the user and ?2 for the status.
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
    // Entries come back oldest first; no matching row gives an empty vector, not an error.
    sql += " ORDER BY created_at ASC";
    QV_DB_TRY_ASSIGN(stmt, conn.prepare(sql));
    QV_DB_TRY(bind_texts(stmt, params));
    std::vector<UploadEntry> entries;
    for (;;) {
      QV_DB_TRY_ASSIGN(has_row, stmt.step());
      if (!has_row) break;
      QV_DB_TRY_ASSIGN(entry, map_upload_entry_row(stmt, now));
      entries.push_back(std::move(entry));
    }
    return entries;
  });
}

DbResult<std::optional<UploadEntry>> UploadEntries::next_due_entry() {
  return store_.locked([&](sqlite::Connection& conn) -> DbResult<std::optional<UploadEntry>> {
    const TimePoint now = store_.now();
    // A pending entry is due when it has no retry time or its stored db_time text is not after
    // now; the oldest due entry by created_at is returned, or none.
    QV_DB_TRY_ASSIGN(
        stmt, conn.prepare(std::string(kEntryColumns) +
                           " WHERE status = 'pending' AND (next_retry_at IS NULL OR next_retry_at <= ?1)"
                           " ORDER BY created_at ASC LIMIT 1"));
    QV_DB_TRY(stmt.bind_text(1, db_time(now)));
    QV_DB_TRY_ASSIGN(has_row, stmt.step());
    if (!has_row) return std::optional<UploadEntry>{};
    QV_DB_TRY_ASSIGN(entry, map_upload_entry_row(stmt, now));
    return std::optional<UploadEntry>(std::move(entry));
  });
}

DbResult<std::uint32_t> UploadEntries::count_synced_for_meeting(std::string_view meeting_id) {
  return store_.locked([&](sqlite::Connection& conn) -> DbResult<std::uint32_t> {
    QV_DB_TRY_ASSIGN(
        stmt, conn.prepare("SELECT COUNT(*) FROM upload_queue WHERE meeting_id = ?1 AND status = 'synced'"));
    QV_DB_TRY(stmt.bind_text(1, meeting_id));
    QV_DB_TRY_ASSIGN(has_row, stmt.step());
    // COUNT(*) yields one row even when nothing matches, holding 0; an empty result is still
    // turned into an error instead of reading a missing row.
    if (!has_row) return Err(UploadError::database("Query returned no rows"));
    QV_DB_TRY_ASSIGN(n, stmt.integer(0));
    return clamp_u32(n);
  });
}

DbResult<QueueStats> UploadEntries::queue_stats(const std::optional<std::string>& user_id) {
  return store_.locked([&](sqlite::Connection& conn) -> DbResult<QueueStats> {
    std::string sql = "SELECT status, COUNT(*) FROM upload_queue";
    // Without user_id, every user's rows are counted and nothing is bound.
    if (user_id) sql += " WHERE user_id = ?1";
    sql += " GROUP BY status";
    QV_DB_TRY_ASSIGN(stmt, conn.prepare(sql));
    if (user_id) QV_DB_TRY(stmt.bind_text(1, *user_id));
    QueueStats stats;
    for (;;) {
      QV_DB_TRY_ASSIGN(has_row, stmt.step());
      if (!has_row) break;
      QV_DB_TRY_ASSIGN(word, stmt.text(0));
      QV_DB_TRY_ASSIGN(n64, stmt.integer(1));
      // Each status group gives one row and every row adds to total, but a word outside the four
      // listed, such as cancelled, shows up only in total.
      const std::uint32_t n = clamp_u32(n64);
      stats.total = saturating_add(stats.total, n);
      if (word == "pending")
        stats.pending = n;
      else if (word == "uploading")
        stats.uploading = n;
      else if (word == "failed")
        stats.failed = n;
      else if (word == "synced")
        stats.synced = n;
    }
    return stats;
  });
}

DbStatus UploadEntries::enqueue_upload_tx(const UploadEntry& e,
                                          const std::optional<NewLocalRecording>& local) {
  return store_.locked([&](sqlite::Connection& conn) -> DbStatus {
    // Both inserts share one transaction: if the body returns before commit(), tx's destructor
    // rolls back, so neither row is kept without the other.
    QV_DB_TRY_ASSIGN(tx, sqlite::Transaction::begin(conn));
    {
      // The block ends this statement before the next one is prepared under the same name.
      QV_DB_TRY_ASSIGN(
          stmt,
          conn.prepare(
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
      // A missing category is stored as NULL, not as a word.
      if (e.error_category) {
        QV_DB_TRY(stmt.bind_text(13, category_word(*e.error_category)));
      } else {
        QV_DB_TRY(stmt.bind_null(13));
      }
      // Optional times become NULL or db_time text, the form that the time comparisons in this
      // file rely on.
      QV_DB_TRY(stmt.bind_optional_text(
          14, e.next_retry_at ? std::optional(db_time(*e.next_retry_at)) : std::nullopt));
      QV_DB_TRY(stmt.bind_text(15, db_time(e.created_at)));
      QV_DB_TRY(stmt.bind_text(16, db_time(e.updated_at)));
      QV_DB_TRY(stmt.bind_optional_text(
          17, e.completed_at ? std::optional(db_time(*e.completed_at)) : std::nullopt));
      QV_DB_TRY(stmt.run());
    }
    if (local) {
      // One local recording per meeting: an existing row gets the new user_id and file_path but
      // keeps its created_at and any other column.
      QV_DB_TRY_ASSIGN(
          stmt, conn.prepare("INSERT INTO local_recordings (meeting_id, user_id, file_path, created_at) "
                             "VALUES (?1, ?2, ?3, ?4) ON CONFLICT(meeting_id) DO UPDATE SET "
                             "user_id = excluded.user_id, file_path = excluded.file_path"));
      QV_DB_TRY(stmt.bind_text(1, local->meeting_id));
      QV_DB_TRY(stmt.bind_text(2, local->user_id));
      QV_DB_TRY(stmt.bind_text(3, local->file_path));
      QV_DB_TRY(stmt.bind_text(4, db_time(local->created_at)));
      QV_DB_TRY(stmt.run());
    }
    return tx.commit();
  });
}

DbStatus UploadEntries::set_entry_status(std::string_view id, UploadStatus status,
                                         const std::optional<std::string>& message,
                                         std::optional<ErrorCategory> category) {
  // A message or category left empty clears the stored one; an id that matches no row changes
  // nothing and still succeeds.
  return store_.locked([&](sqlite::Connection& conn) -> DbStatus {
    const TimePoint now = store_.now();
    QV_DB_TRY_ASSIGN(
        stmt, conn.prepare("UPDATE upload_queue SET status = ?1, error_message = ?2, error_category = ?3, "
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
  });
}

DbStatus UploadEntries::mark_failed(std::string_view id, std::string_view message) {
  return store_.locked([&](sqlite::Connection& conn) -> DbStatus {
    const TimePoint now = store_.now();
    // The category is fixed to permanent here, while schedule_retry stores the category it is
    // given.
    QV_DB_TRY_ASSIGN(stmt, conn.prepare("UPDATE upload_queue SET status = 'failed', error_message = ?1, "
                                        "error_category = 'permanent', updated_at = ?2 WHERE id = ?3"));
    QV_DB_TRY(stmt.bind_text(1, message));
    QV_DB_TRY(stmt.bind_text(2, db_time(now)));
    QV_DB_TRY(stmt.bind_text(3, id));
    return stmt.run();
  });
}

DbStatus UploadEntries::mark_synced(std::string_view id) {
  return store_.locked([&](sqlite::Connection& conn) -> DbStatus {
    // One time text serves all three columns, so completed_at, updated_at and synced_at match
    // exactly.
    const std::string now = db_time(store_.now());
    {
      QV_DB_TRY_ASSIGN(
          stmt, conn.prepare("UPDATE upload_queue SET status = 'synced', completed_at = ?1, updated_at = ?1, "
                             "error_message = NULL, error_category = NULL WHERE id = ?2"));
      QV_DB_TRY(stmt.bind_text(1, now));
      QV_DB_TRY(stmt.bind_text(2, id));
      QV_DB_TRY(stmt.run());
    }
    // The meeting is found through the queue row just updated; an unknown id gives a NULL
    // meeting_id, which matches no recording.
    QV_DB_TRY_ASSIGN(stmt, conn.prepare("UPDATE local_recordings SET synced_at = ?1 WHERE meeting_id = "
                                        "(SELECT meeting_id FROM upload_queue WHERE id = ?2)"));
    QV_DB_TRY(stmt.bind_text(1, now));
    QV_DB_TRY(stmt.bind_text(2, id));
    return stmt.run();
  });
}

DbStatus UploadEntries::mark_cancelled(std::string_view id) {
  return store_.locked([&](sqlite::Connection& conn) -> DbStatus {
    const TimePoint now = store_.now();
    // The error message and category are left as they were.
    QV_DB_TRY_ASSIGN(
        stmt, conn.prepare("UPDATE upload_queue SET status = 'cancelled', updated_at = ?1 WHERE id = ?2"));
    QV_DB_TRY(stmt.bind_text(1, db_time(now)));
    QV_DB_TRY(stmt.bind_text(2, id));
    return stmt.run();
  });
}

DbStatus UploadEntries::schedule_retry(std::string_view id, std::string_view message,
                                       ErrorCategory category) {
  return store_.locked([&](sqlite::Connection& conn) -> DbStatus {
    const TimePoint now = store_.now();
    std::uint32_t count = 0;
    {
      QV_DB_TRY_ASSIGN(stmt, conn.prepare("SELECT retry_count FROM upload_queue WHERE id = ?1"));
      QV_DB_TRY(stmt.bind_text(1, id));
      QV_DB_TRY_ASSIGN(has_row, stmt.step());
      // Unlike the plain updates, an unknown id is an error here, because the stored retry count
      // is needed.
      if (!has_row) return Err(UploadError::database("Query returned no rows"));
      QV_DB_TRY_ASSIGN(c, stmt.uint32(0));
      count = c;
    }
    // saturating_add keeps a count at UINT32_MAX from wrapping to 0.
    const std::uint32_t n = saturating_add(count, 1);
    // 2^(n + 1) s, capped: every n from 5 upward gives the cap.
    const std::uint64_t exponent = static_cast<std::uint64_t>(n) + 1;
    // The exponent is tested before shifting, so a huge n never shifts by 64 or more. For example,
    // a retry_count of 0 gives n = 1, exponent 2 and min(4, RETRY_DELAY_CAP_SECS) seconds; a count
    // of 2 gives n = 3 and min(16, RETRY_DELAY_CAP_SECS).
    const std::uint64_t delay =
        exponent >= 6 ? RETRY_DELAY_CAP_SECS
                      : std::min<std::uint64_t>(std::uint64_t{1} << exponent, RETRY_DELAY_CAP_SECS);
    QV_DB_TRY_ASSIGN(
        stmt,
        conn.prepare("UPDATE upload_queue SET status = 'pending', retry_count = ?1, error_message = ?2, "
                     "error_category = ?3, next_retry_at = ?4, updated_at = ?5 WHERE id = ?6"));
    QV_DB_TRY(stmt.bind_int(1, n));
    QV_DB_TRY(stmt.bind_text(2, message));
    QV_DB_TRY(stmt.bind_text(3, category_word(category)));
    QV_DB_TRY(stmt.bind_text(4, db_time(now + std::chrono::seconds(delay))));
    QV_DB_TRY(stmt.bind_text(5, db_time(now)));
    QV_DB_TRY(stmt.bind_text(6, id));
    return stmt.run();
  });
}

DbResult<std::uint32_t> UploadEntries::reset_stale_uploading() {
  return store_.locked([&](sqlite::Connection& conn) -> DbResult<std::uint32_t> {
    const TimePoint now = store_.now();
    // Every uploading row goes back to pending and, with next_retry_at cleared, is due at once.
    QV_DB_TRY_ASSIGN(
        stmt,
        conn.prepare("UPDATE upload_queue SET status = 'pending', next_retry_at = NULL, updated_at = ?1 "
                     "WHERE status = 'uploading'"));
    QV_DB_TRY(stmt.bind_text(1, db_time(now)));
    QV_DB_TRY(stmt.run());
    // The store's lock keeps every other repository method off the connection in between, so
    // changes() counts this UPDATE's rows.
    return clamp_u32(stmt.changes());
  });
}

DbResult<std::uint32_t> UploadEntries::cleanup_old_entries(std::uint32_t days) {
  return store_.locked([&](sqlite::Connection& conn) -> DbResult<std::uint32_t> {
    const TimePoint now = store_.now();
    // A span that reaches before the earliest time point the clock can hold
    // leaves no entry older than it: nothing to delete, and no cutoff to write
    // (the earliest time point has no calendar day of its own).
    const std::chrono::seconds span = std::chrono::days{days};
    // room is the whole seconds between TimePoint::min() and now; days = 0 gives a cutoff of now
    // itself, so every synced or cancelled entry created before this moment is removed.
    const std::chrono::seconds room =
        std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()) -
        std::chrono::ceil<std::chrono::seconds>(TimePoint::min().time_since_epoch());
    if (span >= room) return 0u;
    const TimePoint cutoff = now - span;
    QV_DB_TRY_ASSIGN(stmt,
                     conn.prepare("DELETE FROM upload_queue WHERE status IN ('synced', 'cancelled') AND "
                                  "created_at < ?1"));
    QV_DB_TRY(stmt.bind_text(1, db_time(cutoff)));
    QV_DB_TRY(stmt.run());
    return clamp_u32(stmt.changes());
  });
}

DbStatus UploadEntries::defer_entry(std::string_view id, std::chrono::seconds delay) {
  return store_.locked([&](sqlite::Connection& conn) -> DbStatus {
    const TimePoint now = store_.now();
    // Only a pending entry is deferred; for any other status or an unknown id nothing changes and
    // the call still succeeds.
    QV_DB_TRY_ASSIGN(stmt, conn.prepare("UPDATE upload_queue SET next_retry_at = ?1, updated_at = ?2 "
                                        "WHERE id = ?3 AND status = 'pending'"));
    QV_DB_TRY(stmt.bind_text(1, db_time(now + delay)));
    QV_DB_TRY(stmt.bind_text(2, db_time(now)));
    QV_DB_TRY(stmt.bind_text(3, id));
    return stmt.run();
  });
}

DbResult<std::optional<UploadStatus>> UploadEntries::entry_status(std::string_view id) {
  return store_.locked([&](sqlite::Connection& conn) -> DbResult<std::optional<UploadStatus>> {
    QV_DB_TRY_ASSIGN(stmt, conn.prepare("SELECT status FROM upload_queue WHERE id = ?1"));
    QV_DB_TRY(stmt.bind_text(1, id));
    QV_DB_TRY_ASSIGN(has_row, stmt.step());
    // An unknown id gives an empty optional, not an error.
    if (!has_row) return std::optional<UploadStatus>{};
    QV_DB_TRY_ASSIGN(word, stmt.text(0));
    return std::optional<UploadStatus>{parse_upload_status(word)};
  });
}

}  // namespace quorvel::store
