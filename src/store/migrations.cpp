// The migrations that bring any older file of the local database to schema
// version 5, one step per earlier version.
#include <set>
#include <utility>

#include "store/store.h"

namespace quorvel::store {

namespace {

// ---- Schema at version 5, one batch per migration step ----------------------

constexpr std::string_view kStep1CreateQueue =
    "CREATE TABLE IF NOT EXISTS upload_queue ("
    " id TEXT PRIMARY KEY,"
    " meeting_id TEXT NOT NULL,"
    " project_id TEXT NOT NULL,"
    " user_id TEXT NOT NULL,"
    " file_path TEXT NOT NULL,"
    " file_name TEXT NOT NULL,"
    " file_size_bytes INTEGER NOT NULL,"
    " mime_type TEXT NOT NULL DEFAULT 'audio/wav',"
    " status TEXT NOT NULL DEFAULT 'pending',"
    " retry_count INTEGER NOT NULL DEFAULT 0,"
    " max_retries INTEGER NOT NULL DEFAULT 5,"
    " error_message TEXT,"
    " error_category TEXT,"
    " next_retry_at TEXT,"
    " created_at TEXT NOT NULL,"
    " updated_at TEXT NOT NULL,"
    " completed_at TEXT"
    ");"
    "CREATE INDEX IF NOT EXISTS idx_upload_queue_status ON upload_queue(status);"
    "CREATE INDEX IF NOT EXISTS idx_upload_queue_meeting ON upload_queue(meeting_id);"
    "CREATE INDEX IF NOT EXISTS idx_upload_queue_user_status ON upload_queue(user_id, status);"
    "CREATE TABLE IF NOT EXISTS idempotency_keys ("
    " key TEXT PRIMARY KEY,"
    " operation TEXT NOT NULL,"
    " meeting_id TEXT NOT NULL,"
    " status TEXT NOT NULL DEFAULT 'pending',"
    " created_at TEXT NOT NULL,"
    " updated_at TEXT NOT NULL"
    ");"
    "CREATE INDEX IF NOT EXISTS idx_idempotency_meeting ON idempotency_keys(meeting_id);";

// IF EXISTS lets this run, and run again, on a file that never had these two tables.
constexpr std::string_view kStep2DropLegacy =
    "DROP TABLE IF EXISTS auth_tokens; DROP TABLE IF EXISTS config;";
// Rebuilds the database file so the pages of the dropped tables are given back. It runs outside
// any transaction.
constexpr std::string_view kStep2Vacuum = "VACUUM;";
// Copies the write-ahead log into the main file and truncates the log.
constexpr std::string_view kStep2Checkpoint = "PRAGMA wal_checkpoint(TRUNCATE);";

constexpr std::string_view kStep3CreateLocal =
    "CREATE TABLE IF NOT EXISTS local_recordings ("
    " meeting_id TEXT PRIMARY KEY,"
    " user_id TEXT NOT NULL,"
    " file_path TEXT NOT NULL,"
    " created_at TEXT NOT NULL,"
    " synced_at TEXT,"
    " processed_at TEXT"
    ");"
    "CREATE INDEX IF NOT EXISTS idx_local_recordings_user ON local_recordings(user_id);";
constexpr std::string_view kStep3HasQueue =
    "SELECT count(*) > 0 FROM sqlite_master WHERE type = 'table' AND name = 'upload_queue'";
// Seeds one row per meeting from the queue, leaving out cancelled entries. synced_at is
// completed_at only for 'synced' entries and NULL otherwise. INSERT OR IGNORE keeps the first row
// inserted for a meeting, and the DESC order makes that the newest queue entry.
constexpr std::string_view kStep3Backfill =
    "INSERT OR IGNORE INTO local_recordings (meeting_id, user_id, file_path, created_at, synced_at) "
    "SELECT meeting_id, user_id, file_path, created_at, CASE WHEN status = 'synced' THEN completed_at END "
    "FROM upload_queue WHERE status != 'cancelled' ORDER BY created_at DESC;";

constexpr std::string_view kStep4CreateSettings =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY,"
    " value TEXT NOT NULL"
    ");";
// NOT NULL with a default lets the column be added to a table that already has rows; those rows
// read 0.
constexpr std::string_view kStep4AddUploadSkipped =
    "ALTER TABLE local_recordings ADD COLUMN upload_skipped INTEGER NOT NULL DEFAULT 0;";
constexpr std::string_view kStep4AddDeletedAt = "ALTER TABLE local_recordings ADD COLUMN deleted_at TEXT;";

constexpr std::string_view kStep5CreateVaultNotes =
    "CREATE TABLE IF NOT EXISTS vault_notes ("
    " meeting_id TEXT PRIMARY KEY,"
    " file_path TEXT NOT NULL,"
    " md_hash TEXT NOT NULL,"
    " updated_at TEXT NOT NULL"
    ");";

using sqlite::Connection;
using sqlite::Transaction;

// Runs `body` inside its own transaction; commits only when it succeeded.
template <class Body>
DbStatus in_transaction(Connection& conn, Body&& body) {
  auto tx = Transaction::begin(conn);
  if (!tx) return Err(std::move(tx).error());
  if (DbStatus st = body(); !st) return st;  // the transaction rolls back
  return tx->commit();
}

DbStatus step1(Connection& conn) {
  return in_transaction(conn, [&] { return conn.exec(kStep1CreateQueue); });
}

// VACUUM cannot run inside a transaction; every statement here can run again.
DbStatus step2(Connection& conn) {
  // The drop comes before VACUUM so that the freed pages are reclaimed, and the checkpoint comes
  // last. A failure stops the loop with the tables possibly already gone; the IF EXISTS form lets
  // a rerun pass.
  for (auto sql : {kStep2DropLegacy, kStep2Vacuum, kStep2Checkpoint}) {
    if (DbStatus st = conn.exec(sql); !st) return st;
  }
  return {};
}

DbStatus step3(Connection& conn) {
  return in_transaction(conn, [&]() -> DbStatus {
    if (DbStatus st = conn.exec(kStep3CreateLocal); !st) return st;
    // Asks sqlite_master whether upload_queue exists. Without that table there is nothing to copy,
    // and the new table stays empty.
    auto has_queue = sqlite::query_int(conn, kStep3HasQueue);
    if (!has_queue || *has_queue == 0) return {};  // a failed question skips the backfill
    return conn.exec(kStep3Backfill);
  });
}

DbResult<std::set<std::string>> column_names(Connection& conn, std::string_view table) {
  auto stmt = conn.prepare("SELECT name FROM pragma_table_info(?1)");
  if (!stmt) return Err(std::move(stmt).error());
  if (auto st = stmt->bind_text(1, table); !st) return Err(std::move(st).error());
  std::set<std::string> names;
  for (;;) {
    auto row = stmt->step();
    if (!row) return Err(std::move(row).error());
    if (!*row) break;
    auto name = stmt->text(0);
    if (!name) return Err(std::move(name).error());
    names.insert(std::move(*name));
  }
  return names;
}

// Adds only the columns that are missing, so a file that an earlier build left
// half-way through this step migrates cleanly.
DbStatus step4(Connection& conn) {
  return in_transaction(conn, [&]() -> DbStatus {
    if (DbStatus st = conn.exec(kStep4CreateSettings); !st) return st;
    // Read inside the same transaction as the ALTER statements, so the check and the additions see
    // one schema.
    auto columns = column_names(conn, "local_recordings");
    if (!columns) return Err(std::move(columns).error());
    if (!columns->contains("upload_skipped")) {
      if (DbStatus st = conn.exec(kStep4AddUploadSkipped); !st) return st;
    }
    if (!columns->contains("deleted_at")) {
      if (DbStatus st = conn.exec(kStep4AddDeletedAt); !st) return st;
    }
    return {};
  });
}

DbStatus step5(Connection& conn) {
  return in_transaction(conn, [&] { return conn.exec(kStep5CreateVaultNotes); });
}

}  // namespace

DbStatus migrate_upload_db(Store& store) {
  return store.locked([](Connection& conn) -> DbStatus {
    // A version that cannot be read counts as 0, so every step runs. The steps are written to be
    // rerun (IF NOT EXISTS, INSERT OR IGNORE, the column check).
    std::int64_t v = sqlite::query_int(conn, "PRAGMA user_version").value_or(0);

    struct Step {
      std::int64_t runs_up_to;  // the step runs when the version found is at most this
      DbStatus (*run)(Connection&);
    };
    // Example: a file at version 2 skips step1 and step2, then runs step3, step4 and step5 (their
    // runs_up_to are 2, 3 and 4). A new file at 0 runs all five steps.
    static constexpr Step kSteps[] = {{0, step1}, {1, step2}, {2, step3}, {3, step4}, {4, step5}};
    for (const Step& s : kSteps) {
      if (v <= s.runs_up_to) {
        // A failing step returns at once and leaves user_version as it was found, so the next
        // start resumes from that step. Steps that already committed stay applied.
        if (DbStatus st = s.run(conn); !st) return st;
      }
    }
    // The version is written only after every needed step succeeded. A file already at
    // SCHEMA_VERSION gets no write, and any other version found is overwritten with
    // SCHEMA_VERSION.
    if (v == SCHEMA_VERSION) return {};
    return conn.exec("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION) + ";");
  });
}

}  // namespace quorvel::store
