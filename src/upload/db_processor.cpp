// The two operations of UploadDb that only the upload processor uses: moving
// an entry's next attempt later without counting it, and reading an entry's
// status before an outcome is written.
#include "upload/db.h"
#include "upload/db_try.h"

namespace quorvel::upload {

DbStatus UploadDb::defer_entry(std::string_view id, std::chrono::seconds delay) {
  std::lock_guard lock(mutex_);
  const TimePoint now = clock_->now();
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("UPDATE upload_queue SET next_retry_at = ?1, updated_at = ?2 "
                                       "WHERE id = ?3 AND status = 'pending'"));
  QV_DB_TRY(stmt.bind_text(1, db_time(now + delay)));
  QV_DB_TRY(stmt.bind_text(2, db_time(now)));
  QV_DB_TRY(stmt.bind_text(3, id));
  return stmt.run();
}

DbResult<std::optional<UploadStatus>> UploadDb::entry_status(std::string_view id) {
  std::lock_guard lock(mutex_);
  QV_DB_TRY_ASSIGN(stmt, conn_.prepare("SELECT status FROM upload_queue WHERE id = ?1"));
  QV_DB_TRY(stmt.bind_text(1, id));
  QV_DB_TRY_ASSIGN(has_row, stmt.step());
  if (!has_row) return std::optional<UploadStatus>{};
  QV_DB_TRY_ASSIGN(word, stmt.text(0));
  return std::optional<UploadStatus>{parse_upload_status(word)};
}

}  // namespace quorvel::upload
