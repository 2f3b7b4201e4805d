// The operations of the repository LocalRecordings on `local_recordings`.
#include "store/local_recordings.h"

#include <utility>

#include "store/db_try.h"
#include "store/row_binder.h"
#include "store/row_reader.h"
#include "store/store.h"

namespace quorvel::store {

namespace {

using sqlite::Statement;

// The columns are listed in the exact order that map_local_recording_row reads them. Adding or
// moving one here needs the same change there.
constexpr std::string_view kLocalBase =
    "SELECT meeting_id, user_id, file_path, created_at, synced_at, processed_at, upload_skipped, deleted_at "
    "FROM local_recordings";

}  // namespace

// Reads the current row of a statement prepared from kLocalBase. `now` stands in for a created_at
// that does not parse, while an unparsable optional time reads as none.
DbResult<LocalRecording> map_local_recording_row(const Statement& row, TimePoint now) {
  LocalRecording r;
  RowReader read(row, now);
  read.text(r.meeting_id)
      .text(r.user_id)
      .text(r.file_path)
      .time(r.created_at)
      .optional_time(r.synced_at)
      .optional_time(r.processed_at)
      .flag(r.upload_skipped)
      .optional_time(r.deleted_at);
  // If any column read failed, the first failure becomes the result; otherwise the result is the
  // filled record.
  return read.finish(std::move(r));
}

DbResult<std::optional<LocalRecording>> LocalRecordings::get_local_recording(std::string_view meeting_id) {
  return store_.locked([&](sqlite::Connection& conn) -> DbResult<std::optional<LocalRecording>> {
    // Taken under the lock before the select, so every row mapped in this call shares one fallback
    // time.
    const TimePoint now = store_.now();
    QV_DB_TRY_ASSIGN(stmt, conn.prepare(std::string(kLocalBase) + " WHERE meeting_id = ?1"));
    QV_DB_TRY(stmt.bind_text(1, meeting_id));
    QV_DB_TRY_ASSIGN(has_row, stmt.step());
    if (!has_row) return std::optional<LocalRecording>{};
    QV_DB_TRY_ASSIGN(rec, map_local_recording_row(stmt, now));
    return std::optional<LocalRecording>(std::move(rec));
  });
}

DbResult<std::vector<LocalRecording>> LocalRecordings::list_active_local_recordings() {
  return store_.locked([&](sqlite::Connection& conn) -> DbResult<std::vector<LocalRecording>> {
    const TimePoint now = store_.now();
    QV_DB_TRY_ASSIGN(stmt, conn.prepare(std::string(kLocalBase) + " WHERE deleted_at IS NULL"));
    std::vector<LocalRecording> out;
    // Steps until no row is left. Any step or mapping error ends the whole call, so the caller
    // gets either every active row or an error, never a partial list.
    for (;;) {
      QV_DB_TRY_ASSIGN(has_row, stmt.step());
      if (!has_row) break;
      QV_DB_TRY_ASSIGN(rec, map_local_recording_row(stmt, now));
      out.push_back(std::move(rec));
    }
    return out;
  });
}

DbResult<std::vector<std::string>> LocalRecordings::all_recording_paths() {
  return store_.locked([&](sqlite::Connection& conn) -> DbResult<std::vector<std::string>> {
    // UNION drops duplicates, so a path present in both tables, or twice in one, is listed once.
    // Rows marked deleted are included, because nothing filters them.
    QV_DB_TRY_ASSIGN(
        stmt,
        conn.prepare("SELECT file_path FROM upload_queue UNION SELECT file_path FROM local_recordings"));
    std::vector<std::string> out;
    for (;;) {
      QV_DB_TRY_ASSIGN(has_row, stmt.step());
      if (!has_row) break;
      QV_DB_TRY_ASSIGN(path, stmt.text(0));
      out.push_back(std::move(path));
    }
    return out;
  });
}

DbStatus LocalRecordings::register_skipped_recording(const NewLocalRecording& rec) {
  return store_.locked([&](sqlite::Connection& conn) -> DbStatus {
    // Only four parameters are bound; upload_skipped is the literal 1 in both the insert and the
    // conflict branch.
    QV_DB_TRY_ASSIGN(
        stmt, conn.prepare("INSERT INTO local_recordings (meeting_id, user_id, file_path, created_at, "
                           "upload_skipped) VALUES (?1, ?2, ?3, ?4, 1) ON CONFLICT(meeting_id) DO UPDATE SET "
                           "user_id = excluded.user_id, file_path = excluded.file_path, upload_skipped = 1"));
    return RowBinder(stmt)
        .text(rec.meeting_id)
        .text(rec.user_id)
        .text(rec.file_path)
        .time(rec.created_at)
        .run();
  });
}

DbResult<bool> LocalRecordings::set_processed_at(std::string_view meeting_id) {
  return store_.locked([&](sqlite::Connection& conn) -> DbResult<bool> {
    const TimePoint now = store_.now();
    // The processed_at IS NULL condition keeps the first processed time. A second call changes no
    // row and returns false, as does a meeting with no row.
    QV_DB_TRY_ASSIGN(stmt,
                     conn.prepare("UPDATE local_recordings SET processed_at = ?1 WHERE meeting_id = ?2 AND "
                                  "processed_at IS NULL"));
    // The time is bound to ?1 before the meeting id to ?2, matching the placeholders' order.
    QV_DB_TRY(RowBinder(stmt).time(now).text(meeting_id).run());
    return stmt.changes() > 0;
  });
}

DbStatus LocalRecordings::mark_local_recording_deleted(std::string_view meeting_id) {
  return store_.locked([&](sqlite::Connection& conn) -> DbStatus {
    const TimePoint now = store_.now();
    // There is no guard on deleted_at, so a repeated call replaces the stored time with the
    // current one. An unknown meeting changes no row.
    QV_DB_TRY_ASSIGN(stmt, conn.prepare("UPDATE local_recordings SET deleted_at = ?1 WHERE meeting_id = ?2"));
    return RowBinder(stmt).time(now).text(meeting_id).run();
  });
}

}  // namespace quorvel::store
