/*
 * Reads the stored retention choice and deletes recording files under it. It also removes
 * engine-named recordings that no database row names. The retention sweep lists active
 * local-recording rows and skips any whose meeting or path has a pending or uploading queue entry.
 * It deletes the rest only after lstat shows the entry is not a link and the path guard confirms
 * the stored path inside the folder; each deleted or already-missing file marks its row deleted.
 * The orphan sweep stores its first run time in settings and deletes only unlinked regular files
 * written after that mark and older than the minimum age.
 */
#include "library/retention.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <unordered_set>

#include "audio/path_guards.h"
#include "base/log.h"
#include "library/recordings.h"
#include "library/text.h"
#include "library/unique_files.h"
#include "store/time_format.h"

namespace quorvel::library {

namespace fs = std::filesystem;
using store::TimePoint;

namespace {

log::Logger logger() { return log::logger("quorvel_lib::commands::library"); }

// Saturating increment: a counter already at the uint32 maximum stays there instead of wrapping to
// zero.
void bump(std::uint32_t& counter) {
  if (counter < std::numeric_limits<std::uint32_t>::max()) ++counter;
}

// A row qualifies only when it is not deleted, is processed, and was either synced or had its
// upload skipped. Days30 also needs its creation time at least the configured age before now;
// AfterUploadAndTranscription has no age limit. KeepUntilDeleted never gets here because the sweep
// returns before listing rows.
bool is_candidate(const store::LocalRecording& row, LocalRetention retention, TimePoint now) {
  if (row.deleted_at || !row.processed_at) return false;
  if (!row.synced_at && !row.upload_skipped) return false;
  if (retention == LocalRetention::Days30) {
    return now - row.created_at >= std::chrono::seconds{RETENTION_DAYS_30_SECONDS};
  }
  return true;
}

}  // namespace

std::string_view retention_name(LocalRetention retention) {
  switch (retention) {
    case LocalRetention::KeepUntilDeleted:
      return "keep_until_deleted";
    case LocalRetention::Days30:
      return "days_30";
    case LocalRetention::AfterUploadAndTranscription:
      return "after_upload_and_transcription";
  }
  // Reached only for a value outside the enumerators, which falls back to the default name.
  return "keep_until_deleted";
}

std::optional<LocalRetention> parse_retention_name(std::string_view name) {
  for (auto r : {LocalRetention::KeepUntilDeleted, LocalRetention::Days30,
                 LocalRetention::AfterUploadAndTranscription}) {
    // Going through retention_name keeps the accepted spellings identical to the written ones; any
    // other text, including another letter case, gives nullopt.
    if (retention_name(r) == name) return r;
  }
  return std::nullopt;
}

LocalRetention load_local_retention(store::Store& db) {
  auto value = db.settings().get_setting(LOCAL_RETENTION_KEY);
  // A failed read and an unset key both fall back to keeping files.
  if (!value || !value->has_value()) return LocalRetention::KeepUntilDeleted;
  // Compared literally: "keep_until_deleted" and any unknown text both end at the default below.
  if (**value == "after_upload_and_transcription") return LocalRetention::AfterUploadAndTranscription;
  if (**value == "days_30") return LocalRetention::Days30;
  return LocalRetention::KeepUntilDeleted;
}

Json to_json(const SweepReport& report) {
  Json j = Json::object();
  j["deleted"] = report.deleted;
  j["alreadyGone"] = report.already_gone;
  j["failed"] = report.failed;
  return j;
}

std::string debug_text(const SweepReport& r) {
  return "SweepReport { deleted: " + std::to_string(r.deleted) +
         ", already_gone: " + std::to_string(r.already_gone) + ", failed: " + std::to_string(r.failed) + " }";
}

SweepReport apply_local_retention(store::Store& db, const WallClock& clock) {
  SweepReport report;
  // Every file is later checked against the canonical folder, so without the folder nothing is
  // touched.
  auto folder = ensure_recordings_folder();
  if (!folder) {
    logger()->warn("local retention sweep skipped: {}", folder.error());
    return report;
  }
  const LocalRetention retention = load_local_retention(db);
  if (retention == LocalRetention::KeepUntilDeleted) return report;
  const TimePoint now = clock.now();

  auto rows = db.local_recordings().list_active_local_recordings();
  if (!rows) {
    logger()->warn("local retention sweep skipped: {}", rows.error().display());
    return report;
  }
  // Files whose upload is still waiting or running are never deleted.
  std::unordered_set<std::string> busy_meetings;
  KnownPaths busy_paths;
  // If either queue listing fails, the sweep stops with nothing deleted rather than risk removing
  // a file still waiting for upload.
  for (auto status : {store::UploadStatus::Pending, store::UploadStatus::Uploading}) {
    auto entries = db.upload_entries().list_queue_entries(std::nullopt, status);
    if (!entries) {
      logger()->warn("local retention sweep skipped: {}", entries.error().display());
      return report;
    }
    for (const auto& e : *entries) {
      busy_meetings.insert(e.meeting_id);
      // Queue paths go through path_key so they compare with row paths the same way known-path
      // checks do.
      busy_paths.insert(path_key(fs::path(e.file_path)));
    }
  }

  for (const auto& row : *rows) {
    if (!is_candidate(row, retention, now)) continue;
    const fs::path path(row.file_path);
    // A row is skipped when its meeting has any queued entry, or when its own path matches a
    // queued path.
    if (busy_meetings.contains(row.meeting_id) || busy_paths.contains(path_key(path))) continue;

    // Links are never followed: a link (even one left dangling) counts as
    // failed, and what it points to stays.
    struct stat st {};
    // lstat looks at the entry itself. On ENOENT the row is marked deleted and counted as already
    // gone; any other error leaves the row active and counts as failed.
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) {
        (void)db.local_recordings().mark_local_recording_deleted(row.meeting_id);
        bump(report.already_gone);
      } else {
        bump(report.failed);
      }
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      bump(report.failed);
      continue;
    }
    // The guarded result must equal the stored path after lexical normalization; for example, a
    // stored /rec/./a.ogg compares as /rec/a.ogg.
    auto inside = audio::ensure_inside_recordings_dir(path, *folder);
    // A folder of the path that is a link leads elsewhere than the row says.
    if (!inside || *inside != path.lexically_normal()) {
      bump(report.failed);
      continue;
    }
    // Deletes through the guarded path. A failed deleted-mark is ignored; the row stays active, so
    // the next sweep finds the file missing and counts it already gone.
    if (::unlink(inside->c_str()) != 0) {
      const int err = errno;
      if (err == ENOENT) {  // another sweep got there first
        (void)db.local_recordings().mark_local_recording_deleted(row.meeting_id);
        bump(report.already_gone);
        continue;
      }
      logger()->warn("local retention could not delete {}: {}", path_text(*inside), os_error_text(err));
      bump(report.failed);
      continue;
    }
    (void)db.local_recordings().mark_local_recording_deleted(row.meeting_id);
    bump(report.deleted);
  }

  // Logs only when a file was deleted, already gone or failed.
  if (report.deleted > 0 || report.already_gone > 0 || report.failed > 0) {
    logger()->info("local retention sweep ({}): {}", retention_name(retention), debug_text(report));
  }
  return report;
}

// The first run stores now as the since mark. Since a file then needs a time no earlier than that
// mark and at least the minimum age before now, the first run in practice deletes nothing. Any
// settings read, write or parse failure returns 0 without touching the folder.
std::uint32_t sweep_orphan_recordings(store::Store& db, const WallClock& clock) {
  std::uint32_t count = 0;
  auto stored = db.settings().get_setting(ORPHAN_SWEEP_SINCE_KEY);
  if (!stored) return 0;
  TimePoint since{};
  if (!stored->has_value()) {
    since = clock.now();
    if (!db.settings().set_setting(ORPHAN_SWEEP_SINCE_KEY,
                                   store::format_rfc3339(since, store::UtcSuffix::PlusZero))) {
      return 0;
    }
  } else {
    auto parsed = store::parse_rfc3339(**stored);
    if (!parsed) return 0;
    since = *parsed;
  }
  auto folder = ensure_recordings_folder();
  if (!folder) return 0;
  const TimePoint now = clock.now();
  // Without the known paths every engine-named file would look unclaimed, so a failed read ends
  // the sweep.
  auto known = known_recording_paths(db);
  if (!known) return 0;

  std::error_code ec;
  fs::directory_iterator it(*folder, ec);
  if (ec) return 0;
  // An iteration error ends the loop, but files already deleted stay in the count.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path path = it->path();
    if (!is_engine_recording_name(path)) continue;
    if (known_paths_contains(path, *known)) continue;
    struct stat st {};
    // Only regular files qualify; links and other kinds of entry are skipped, never followed.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // The modification time, to the nanosecond, is the written time that the since mark and the
    // minimum age are checked against.
    const TimePoint written{std::chrono::seconds{st.st_mtim.tv_sec} +
                            std::chrono::nanoseconds{st.st_mtim.tv_nsec}};
    if (written < since) continue;
    if (now - written < std::chrono::seconds{ORPHAN_MIN_AGE_SECONDS}) continue;
    if (::unlink(path.c_str()) != 0) {
      logger()->warn("orphan sweep could not delete {}: {}", path_text(path), os_error_text(errno));
      continue;
    }
    bump(count);
  }
  if (count > 0) logger()->info("orphan sweep removed {} unsaved recording(s)", count);
  return count;
}

}  // namespace quorvel::library
