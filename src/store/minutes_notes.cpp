// The operations of the repository MinutesNotes on `vault_notes`.
#include "store/minutes_notes.h"

#include <utility>

#include "store/db_try.h"
#include "store/row_binder.h"
#include "store/store.h"

namespace quorvel::store {

DbResult<std::optional<VaultNote>> MinutesNotes::get_vault_note(std::string_view meeting_id) {
  return store_.locked([&](sqlite::Connection& conn) -> DbResult<std::optional<VaultNote>> {
    // Only the path and the hash are read; updated_at stays in the table.
    QV_DB_TRY_ASSIGN(stmt, conn.prepare("SELECT file_path, md_hash FROM vault_notes WHERE meeting_id = ?1"));
    QV_DB_TRY(stmt.bind_text(1, meeting_id));
    QV_DB_TRY_ASSIGN(has_row, stmt.step());
    if (!has_row) return std::optional<VaultNote>{};
    // Column indexes follow the select list: 0 is file_path and 1 is md_hash.
    QV_DB_TRY_ASSIGN(path, stmt.text(0));
    QV_DB_TRY_ASSIGN(hash, stmt.text(1));
    return std::optional<VaultNote>(VaultNote{std::move(path), std::move(hash)});
  });
}

DbStatus MinutesNotes::upsert_vault_note(std::string_view meeting_id, std::string_view file_path,
                                         std::string_view md_hash) {
  return store_.locked([&](sqlite::Connection& conn) -> DbStatus {
    const TimePoint now = store_.now();
    // A later write for the same meeting replaces the path, hash and time, so the table holds one
    // row per meeting: the last one written.
    QV_DB_TRY_ASSIGN(
        stmt,
        conn.prepare("INSERT INTO vault_notes (meeting_id, file_path, md_hash, updated_at) VALUES (?1, "
                     "?2, ?3, ?4) ON CONFLICT(meeting_id) DO UPDATE SET file_path = excluded.file_path, "
                     "md_hash = excluded.md_hash, updated_at = excluded.updated_at"));
    // updated_at is the store's clock at the time of the call, not a value the caller supplies.
    return RowBinder(stmt).text(meeting_id).text(file_path).text(md_hash).time(now).run();
  });
}

}  // namespace quorvel::store
