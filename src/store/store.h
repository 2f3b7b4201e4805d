// Store: the one connection to `upload_queue.db` behind a mutex, shared by
// reference counting (std::shared_ptr), with one small repository per table.
// Every read and write of the local database is one repository method; each
// takes the store's lock first, holds it for its whole body (clock,
// statements, row conversion) and calls nothing else that locks. Any thread
// may call any method. open_upload_db makes the store once per process and
// brings the file to schema version 5 (migrations.h).
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "base/clock.h"
#include "base/result.h"
#include "store/idempotency_records.h"
#include "store/local_recordings.h"
#include "store/minutes_notes.h"
#include "store/settings.h"
#include "store/sqlite.h"
#include "store/upload_entries.h"
#include "store/upload_error.h"

namespace quorvel::store {

inline constexpr int SCHEMA_VERSION = 5;
inline constexpr int BUSY_TIMEOUT_MS = 5000;
// READWRITE | CREATE | URI | NOMUTEX: our lock, not SQLite's, serializes callers.
inline constexpr int UPLOAD_DB_OPEN_FLAGS = 0x8046;

class Store {
 public:
  // Wraps an open, configured connection; "now" comes from `clock`.
  Store(sqlite::Connection conn, std::shared_ptr<const WallClock> clock);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  UploadEntries& upload_entries() { return upload_entries_; }
  LocalRecordings& local_recordings() { return local_recordings_; }
  Settings& settings() { return settings_; }
  IdempotencyRecords& idempotency_records() { return idempotency_records_; }
  MinutesNotes& minutes_notes() { return minutes_notes_; }

 private:
  friend class UploadEntries;
  friend class LocalRecordings;
  friend class Settings;
  friend class IdempotencyRecords;
  friend class MinutesNotes;
  friend DbStatus migrate_upload_db(Store& store);

  // Runs `body(connection)` under the lock; what it returns is the result.
  template <class Body>
  auto locked(Body&& body) {
    std::lock_guard lock(mutex_);
    return body(conn_);
  }
  // "Now" of an operation; read once, inside locked().
  TimePoint now() const { return clock_->now(); }

  std::mutex mutex_;
  sqlite::Connection conn_;  // guarded by mutex_
  const std::shared_ptr<const WallClock> clock_;
  UploadEntries upload_entries_{*this};
  LocalRecordings local_recordings_{*this};
  Settings settings_{*this};
  IdempotencyRecords idempotency_records_{*this};
  MinutesNotes minutes_notes_{*this};
};

// Creates the parent folder ("IO error: ..." on failure), opens the file with
// the fixed flags and pragmas, and migrates it to SCHEMA_VERSION.
DbResult<std::shared_ptr<Store>> open_upload_db(const std::filesystem::path& path,
                                                std::shared_ptr<const WallClock> clock = system_wall_clock());

// Brings the opened file to SCHEMA_VERSION. Each step but the VACUUM step runs
// in its own transaction, so a failed start leaves whole steps behind and the
// next start goes on from there. A version above SCHEMA_VERSION is set back to
// it without any other change. Called by open_upload_db.
DbStatus migrate_upload_db(Store& store);

}  // namespace quorvel::store
