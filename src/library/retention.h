// Local retention (how long recording files stay on this computer, stored in
// `settings` under "local_retention") and its sweep, plus the start-up orphan
// sweep of engine recordings that no row ever claimed. The sweeps never fail
// towards their callers; they report counts. Any thread; each database call
// locks only for itself, so two sweeps may overlap harmlessly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/json.h"
#include "store/store.h"

namespace quorvel::library {

enum class LocalRetention { KeepUntilDeleted, Days30, AfterUploadAndTranscription };

inline constexpr std::string_view LOCAL_RETENTION_KEY = "local_retention";
inline constexpr std::string_view ORPHAN_SWEEP_SINCE_KEY = "orphan_sweep_since";
inline constexpr std::int64_t RETENTION_DAYS_30_SECONDS = 2592000;
inline constexpr std::int64_t ORPHAN_MIN_AGE_SECONDS = 604800;

// "keep_until_deleted", "days_30", "after_upload_and_transcription".
std::string_view retention_name(LocalRetention retention);
// Exact names only.
std::optional<LocalRetention> parse_retention_name(std::string_view name);
// The stored choice; anything missing, unknown or unreadable is keep_until_deleted.
LocalRetention load_local_retention(store::Store& db);

struct SweepReport {
  std::uint32_t deleted = 0;       // files deleted by this sweep
  std::uint32_t already_gone = 0;  // files that no longer existed (rows marked deleted)
  std::uint32_t failed = 0;        // outside the folder, or the deletion failed
};
Json to_json(const SweepReport& report);  // {"deleted", "alreadyGone", "failed"}
// "SweepReport { deleted: 1, already_gone: 0, failed: 0 }", as the log writes it.
std::string debug_text(const SweepReport& report);

// Deletes the audio files of processed recordings that were uploaded or kept
// local-only, as the stored setting allows; never one whose upload is still
// pending or running. Rows stay, marked deleted.
SweepReport apply_local_retention(store::Store& db, const WallClock& clock = *system_wall_clock());

// Deletes unclaimed engine recordings last written at least 7 days ago and not
// before the first sweep ran; returns how many.
std::uint32_t sweep_orphan_recordings(store::Store& db, const WallClock& clock = *system_wall_clock());

}  // namespace quorvel::library
