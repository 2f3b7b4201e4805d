// Benchmark of the local database: enqueue and taking the oldest due entry
// through the Store, against the same statements run directly with sqlite3 on
// a second file in the same process. Runs are interleaved so disk noise hits
// both sides alike. Prints the medians and their ratio (goal: at most 1.5x).
//
//   bench_db [entries=10000] [folder=a new temp folder]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store/store.h"
#include "store/time_format.h"

namespace {

using namespace quorvel::store;
using Clock = std::chrono::steady_clock;

// Takes the vector by value so sorting leaves the caller's samples alone. With an even count it
// picks the upper of the two middle values: for 4 samples, index 2. An empty vector gives 0.
double median_us(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// For any non-negative int i, the id's last group has 12 digits: i = 7 gives "...-100000000007".
// Meeting, path, name and size also differ per entry, so no two entries collide on meeting_id.
UploadEntry make_entry(int i, TimePoint created) {
  UploadEntry e;
  e.id = "00000000-0000-4000-8000-" + std::to_string(100000000000LL + i);
  e.meeting_id = "meeting-" + std::to_string(i);
  e.project_id = "project-1";
  e.user_id = "user-1";
  e.file_path = "/recordings/recording_" + std::to_string(i) + ".ogg";
  e.file_name = "user-1/meeting-" + std::to_string(i) + ".ogg";
  e.file_size_bytes = 1'000'000 + static_cast<std::uint64_t>(i);
  e.mime_type = "audio/ogg";
  e.created_at = created;
  e.updated_at = created;
  return e;
}

// The baseline: the statements of the Store, prepared per call, without it.
class RawQueue {
 public:
  explicit RawQueue(const std::filesystem::path& path) {
    sqlite3_open_v2(path.c_str(), &db_, UPLOAD_DB_OPEN_FLAGS, nullptr);
    sqlite3_busy_timeout(db_, BUSY_TIMEOUT_MS);
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA secure_delete=ON;", nullptr, nullptr, nullptr);
  }
  // Each method finalizes its own statements, so only the connection is left to close here.
  ~RawQueue() { sqlite3_close(db_); }

  // Both inserts run in one deferred transaction, so the queue row and the local recording row
  // commit together or not at all. Error message, error category, retry time and completion time
  // (?12-?14, ?17) are bound NULL because a new entry has none of them.
  bool enqueue(const UploadEntry& e) {
    if (sqlite3_exec(db_, "BEGIN DEFERRED", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    sqlite3_stmt* st = nullptr;
    const char* insert =
        "INSERT INTO upload_queue (id, meeting_id, project_id, user_id, file_path, file_name, "
        "file_size_bytes, "
        "mime_type, status, retry_count, max_retries, error_message, error_category, next_retry_at, "
        "created_at, "
        "updated_at, completed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
        "?16, "
        "?17)";
    sqlite3_prepare_v2(db_, insert, -1, &st, nullptr);
    text(st, 1, e.id);
    text(st, 2, e.meeting_id);
    text(st, 3, e.project_id);
    text(st, 4, e.user_id);
    text(st, 5, e.file_path);
    text(st, 6, e.file_name);
    sqlite3_bind_int64(st, 7, static_cast<sqlite3_int64>(e.file_size_bytes));
    text(st, 8, e.mime_type);
    text(st, 9, std::string(status_word(e.status)));
    sqlite3_bind_int64(st, 10, e.retry_count);
    sqlite3_bind_int64(st, 11, e.max_retries);
    sqlite3_bind_null(st, 12);
    sqlite3_bind_null(st, 13);
    sqlite3_bind_null(st, 14);
    // Every timestamp goes through format_rfc3339 with the same suffix. The text comparison
    // `next_retry_at <= ?1` and the ORDER BY on created_at in next_due rely on all stored times
    // sharing that one format.
    text(st, 15, format_rfc3339(e.created_at, UtcSuffix::PlusZero));
    text(st, 16, format_rfc3339(e.updated_at, UtcSuffix::PlusZero));
    sqlite3_bind_null(st, 17);
    // The step result is captured before finalize, which frees the statement.
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    // The upsert on meeting_id replaces user and path when the meeting already has a local
    // recording, instead of failing the transaction.
    sqlite3_prepare_v2(
        db_,
        "INSERT INTO local_recordings (meeting_id, user_id, file_path, created_at) VALUES (?1, ?2, "
        "?3, ?4) ON CONFLICT(meeting_id) DO UPDATE SET user_id = excluded.user_id, file_path = "
        "excluded.file_path",
        -1, &st, nullptr);
    text(st, 1, e.meeting_id);
    text(st, 2, e.user_id);
    text(st, 3, e.file_path);
    text(st, 4, format_rfc3339(e.created_at, UtcSuffix::PlusZero));
    // The short-circuit skips stepping the second statement when the first insert failed; it is
    // still finalized below.
    ok = ok && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    // A failed step rolls back so neither row stays behind.
    if (!ok) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
    return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  // Reads the 17 columns of the oldest due entry as the Store does.
  bool next_due(TimePoint now, std::string& id_out) {
    // Selects pending rows with no retry time or one already reached, oldest created first. The
    // error, retry-time and completion columns (11-13, 16) are not copied into the entry. When no
    // row matches, `id_out` is left as it was.
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db_,
        "SELECT id, meeting_id, project_id, user_id, file_path, file_name, file_size_bytes, "
        "mime_type, status, retry_count, max_retries, error_message, error_category, next_retry_at, "
        "created_at, updated_at, completed_at FROM upload_queue WHERE status = 'pending' AND "
        "(next_retry_at IS NULL OR next_retry_at <= ?1) ORDER BY created_at ASC LIMIT 1",
        -1, &st, nullptr);
    text(st, 1, format_rfc3339(now, UtcSuffix::PlusZero));
    bool found = sqlite3_step(st) == SQLITE_ROW;
    if (found) {
      UploadEntry e;
      e.id = col(st, 0);
      e.meeting_id = col(st, 1);
      e.project_id = col(st, 2);
      e.user_id = col(st, 3);
      e.file_path = col(st, 4);
      e.file_name = col(st, 5);
      e.file_size_bytes = static_cast<std::uint64_t>(sqlite3_column_int64(st, 6));
      e.mime_type = col(st, 7);
      e.status = parse_upload_status(col(st, 8));
      e.retry_count = static_cast<std::uint32_t>(sqlite3_column_int64(st, 9));
      e.max_retries = static_cast<std::uint32_t>(sqlite3_column_int64(st, 10));
      // A timestamp that does not parse falls back to `now` instead of failing the read.
      e.created_at = parse_rfc3339(col(st, 14)).value_or(now);
      e.updated_at = parse_rfc3339(col(st, 15)).value_or(now);
      id_out = e.id;
    }
    sqlite3_finalize(st);
    return found;
  }

 private:
  // SQLITE_TRANSIENT makes SQLite copy the bytes. Callers pass temporaries such as format_rfc3339
  // results, which are destroyed at the end of the full expression, before sqlite3_step runs.
  static void text(sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  // A NULL column yields a null pointer, which is returned as an empty string.
  static std::string col(sqlite3_stmt* st, int i) {
    const auto* p = sqlite3_column_text(st, i);
    return p ? reinterpret_cast<const char*>(p) : "";
  }
  sqlite3* db_ = nullptr;
};

// Times one call of `f` on the steady clock, in microseconds, so wall-clock adjustments do not
// skew samples.
template <class F>
double time_us(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // atoi yields 0 for a non-numeric argument. Then nothing is enqueued, the single due run finds
  // no entry on either side, and main exits with 1.
  const int entries = argc > 1 ? std::atoi(argv[1]) : 10000;
  std::filesystem::path dir;
  // A folder given on the command line is kept afterwards. Otherwise mkdtemp creates a unique one,
  // which is removed at the end.
  if (argc > 2) {
    dir = argv[2];
  } else {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quorvel-bench-db-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) return 1;
    dir = tmpl;
  }
  std::filesystem::create_directories(dir);
  const auto ours_path = dir / "ours.db";
  const auto raw_path = dir / "raw.db";
  // Old files from an earlier run are removed so both sides start empty and the first enqueue of
  // id 0 does not meet an existing row.
  std::filesystem::remove(ours_path);
  std::filesystem::remove(raw_path);

  auto opened = open_upload_db(ours_path);
  // The baseline's file gets the same schema; that handle closes at once.
  const bool schema_ok = open_upload_db(raw_path).ok();
  if (!opened.ok() || !schema_ok) {
    std::fprintf(stderr, "open failed\n");
    return 1;
  }
  auto db = std::move(*opened);
  RawQueue raw(raw_path);

  // Entry i is dated t0 + i ms, one day back. Entry 0 is therefore the oldest, and 10000 entries
  // span only 10 s, all before now.
  const TimePoint t0 = quorvel::system_wall_clock()->now() - std::chrono::hours{24};
  std::vector<double> ours_enqueue, raw_enqueue;
  ours_enqueue.reserve(static_cast<std::size_t>(entries));
  raw_enqueue.reserve(static_cast<std::size_t>(entries));
  // Each entry goes to both sides back to back, so a disk stall lands on neighbouring samples of
  // both series.
  for (int i = 0; i < entries; ++i) {
    const UploadEntry e = make_entry(i, t0 + std::chrono::milliseconds{i});
    const std::optional<NewLocalRecording> local =
        NewLocalRecording{e.meeting_id, e.user_id, e.file_path, e.created_at};
    bool ok_ours = true, ok_raw = true;
    ours_enqueue.push_back(time_us([&] { ok_ours = db->upload_entries().enqueue_upload_tx(e, local).ok(); }));
    raw_enqueue.push_back(time_us([&] { ok_raw = raw.enqueue(e); }));
    // Any failed enqueue ends the run with exit code 1 and leaves the folder in place.
    if (!ok_ours || !ok_raw) {
      std::fprintf(stderr, "enqueue %d failed\n", i);
      return 1;
    }
  }

  // At least one and at most 1000 runs: 10000 entries give 1000, 300 give 300, and 0 gives 1.
  const int due_runs = std::max(1, std::min(entries, 1000));
  std::vector<double> ours_due, raw_due;
  // RawQueue::next_due only reads, so it returns entry 0 on every run. The Store's answer is
  // checked against it each time, so both queries must pick the same row.
  for (int i = 0; i < due_runs; ++i) {
    std::string ours_id, raw_id;
    ours_due.push_back(time_us([&] {
      auto r = db->upload_entries().next_due_entry();
      if (r.ok() && r->has_value()) ours_id = (*r)->id;
    }));
    raw_due.push_back(time_us([&] { raw.next_due(quorvel::system_wall_clock()->now(), raw_id); }));
    // An empty id means no due entry was found and counts as a mismatch too.
    if (ours_id != raw_id || ours_id.empty()) {
      std::fprintf(stderr, "next due entries differ: '%s' vs '%s'\n", ours_id.c_str(), raw_id.c_str());
      return 1;
    }
  }

  // Ratios are the Store's median over the raw median: 150 us against 100 us gives 1.50, which
  // still meets the goal, while 151 us does not.
  const double oe = median_us(ours_enqueue), re = median_us(raw_enqueue);
  const double od = median_us(ours_due), rd = median_us(raw_due);
  std::printf("entries: %d\n", entries);
  std::printf("enqueue_upload_tx  median %9.1f us   sqlite3 %9.1f us   ratio %.2fx\n", oe, re, oe / re);
  std::printf("next_due_entry     median %9.1f us   sqlite3 %9.1f us   ratio %.2fx\n", od, rd, od / rd);
  const bool within = oe / re <= 1.5 && od / rd <= 1.5;
  std::printf("goal at most 1.5x: %s\n", within ? "met" : "NOT met");
  // Only a folder this run created itself is deleted.
  if (argc <= 2) std::filesystem::remove_all(dir);
  return 0;
}
