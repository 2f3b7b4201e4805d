// The local database's file and connection: opening, the fixed pragmas, and
// the Store around them.
#include "store/store.h"

#include <system_error>
#include <utility>

#include "base/os_error.h"

namespace quorvel::store {

using sqlite::Connection;

Store::Store(sqlite::Connection conn, std::shared_ptr<const WallClock> clock)
    : conn_(std::move(conn)), clock_(std::move(clock)) {}

DbResult<std::shared_ptr<Store>> open_upload_db(const std::filesystem::path& path,
                                                std::shared_ptr<const WallClock> clock) {
  // A bare file name has no parent path, so no folder is created; create_directories reports no
  // error when the folders already exist.
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return Err(UploadError::io(os_error_text(ec)));
  }
  auto conn = Connection::open(path, UPLOAD_DB_OPEN_FLAGS, BUSY_TIMEOUT_MS);
  if (!conn) return Err(std::move(conn).error());
  // These run on the bare connection before any Store exists, so every later repository call sees
  // WAL journaling, enforced foreign keys and secure deletes.
  for (auto pragma : {"PRAGMA journal_mode=WAL;", "PRAGMA foreign_keys=ON;", "PRAGMA secure_delete=ON;"}) {
    if (DbStatus st = conn->exec(pragma); !st) return Err(std::move(st).error());
  }
  auto db = std::make_shared<Store>(std::move(*conn), std::move(clock));
  // On a migration failure the only shared_ptr to the new Store is dropped on return, which closes
  // its connection.
  if (DbStatus st = migrate_upload_db(*db); !st) return Err(std::move(st).error());
  return db;
}

}  // namespace quorvel::store
