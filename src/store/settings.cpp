// The operations of the repository Settings on `settings`.
#include "store/settings.h"

#include <utility>

#include "store/db_try.h"
#include "store/row_binder.h"
#include "store/store.h"

namespace quorvel::store {

// Returns an empty optional when no row has the key, and the stored text when one does; a value
// stored as any type other than text fails in stmt.text instead of being converted.
DbResult<std::optional<std::string>> Settings::get_setting(std::string_view key) {
  return store_.locked([&](sqlite::Connection& conn) -> DbResult<std::optional<std::string>> {
    QV_DB_TRY_ASSIGN(stmt, conn.prepare("SELECT value FROM settings WHERE key = ?1"));
    QV_DB_TRY(stmt.bind_text(1, key));
    QV_DB_TRY_ASSIGN(has_row, stmt.step());
    if (!has_row) return std::optional<std::string>{};
    QV_DB_TRY_ASSIGN(value, stmt.text(0));
    return std::optional<std::string>(std::move(value));
  });
}

// The upsert keeps one row per key: a new key is inserted, an existing key only has its value
// replaced, so the last call for a key wins.
DbStatus Settings::set_setting(std::string_view key, std::string_view value) {
  return store_.locked([&](sqlite::Connection& conn) -> DbStatus {
    QV_DB_TRY_ASSIGN(
        stmt, conn.prepare("INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET "
                           "value = excluded.value"));
    return RowBinder(stmt).text(key).text(value).run();
  });
}

}  // namespace quorvel::store
