/*
 * Works on recording files in the recordings folder. It creates and canonicalizes the folder,
 * looks up a meeting's recording in the store, renames a recording after its meeting using unique
 * candidate names, and registers it in the store. It also discards engine recordings that no
 * meeting owns and sums the folder's audio files. Stored paths are compared through path_key, both
 * as stored and canonicalized, so a path matches however it is spelled.
 */
#include "library/recordings.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "audio/path_guards.h"
#include "audio/recordings_dir.h"
#include "base/log.h"
#include "library/file_names.h"
#include "library/text.h"
#include "library/unique_files.h"

namespace quorvel::library {

namespace fs = std::filesystem;

namespace {

log::Logger logger() { return log::logger("quorvel_lib::commands::library"); }

// Case folding is ASCII only; other bytes must match exactly.
bool iequals_ascii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

bool is_audio_extension(std::string_view ext) {
  static constexpr std::array<std::string_view, 8> kAudio = {"ogg", "wav", "m4a",  "mp3",
                                                             "aac", "mp4", "webm", "flac"};
  return std::any_of(kAudio.begin(), kAudio.end(), [&](auto a) { return iequals_ascii(ext, a); });
}

// A session's working files: chunk files, the session file and its temporary.
bool is_session_working_file(std::string_view name) {
  // A prefix match: "chunk_3.ogg", "session_x" and ".session_x.tmp" all count.
  return name.starts_with("chunk_") || name.starts_with("session_") || name.starts_with(".session_");
}

}  // namespace

Result<fs::path> ensure_recordings_folder() {
  const fs::path folder = audio::recordings_dir();
  std::error_code ec;
  // The folder is created first because canonical fails on a missing folder. Callers then compare
  // against a canonical path.
  fs::create_directories(folder, ec);
  if (ec) return Err("Could not open the recordings folder: " + os_error_text(ec));
  fs::path canonical = fs::canonical(folder, ec);
  if (ec) return Err("Could not open the recordings folder: " + os_error_text(ec));
  return canonical;
}

Result<fs::path> meeting_recording_path(store::Store& db, std::string_view meeting_id) {
  auto row = db.local_recordings().get_local_recording(meeting_id);
  if (!row) return Err(row.error().display());
  // There are two texts: one for no row at all, one for a row whose file no longer resolves.
  if (!row->has_value()) return Err("This meeting's recording isn't on this computer.");
  auto resolved = audio::resolve_recording_path(fs::path((*row)->file_path));
  if (!resolved) return Err("This meeting's recording is no longer on this computer.");
  return *resolved;
}

// Empty components are dropped, so "/r/d/" and "/r/d" share a key. The text is UTF-8 with
// replacement characters.
std::string path_key(const fs::path& path) {
  fs::path rebuilt;
  for (const auto& part : path) {
    if (!part.empty()) rebuilt /= part;
  }
  return to_utf8_lossy(rebuilt.native(), kLibraryReplacement);
}

Result<KnownPaths> known_recording_paths(store::Store& db) {
  auto paths = db.local_recordings().all_recording_paths();
  if (!paths) return Err(paths.error().display());
  KnownPaths known;
  for (const std::string& stored : *paths) {
    std::error_code ec;
    fs::path canonical = fs::canonical(fs::path(stored), ec);
    // A stored path that no longer resolves still adds its literal key; one that resolves adds
    // both forms.
    if (!ec) known.insert(path_key(canonical));
    known.insert(path_key(fs::path(stored)));
  }
  return known;
}

bool known_paths_contains(const fs::path& path, const KnownPaths& known) {
  // The literal key is checked first; the file system is touched only when that misses.
  if (known.contains(path_key(path))) return true;
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  return !ec && known.contains(path_key(canonical));
}

bool is_engine_recording_name(const fs::path& path) {
  const std::string name = path.filename().native();
  // Ten is the length of either prefix.
  if (!is_valid_utf8(name) || name.size() < 10) return false;
  if (!name.starts_with("recording_") && !name.starts_with("recovered_")) return false;
  auto ext = name_extension(name);
  // Only a three-letter "ogg" extension, in any ASCII case, passes: "recording_1.OGG" does,
  // "recording_1.ogg.bak" does not.
  return ext && ext->size() == 3 && iequals_ascii(*ext, "ogg");
}

Result<fs::path> rename_recording_for_meeting(const fs::path& path, std::string_view display_name,
                                              platform::FileSystem& files) {
  if (!path.has_parent_path()) return Err(path_text(path) + " has no folder");
  const fs::path folder = path.parent_path();
  std::optional<std::string> ext = name_extension(path.filename().native());
  // A missing extension, or one that is not valid UTF-8, becomes "ogg".
  if (!ext || !is_valid_utf8(*ext)) ext = "ogg";
  // For example, " Weekly sync " with "rec.ogg" gives "Weekly sync.ogg".
  const std::string wanted = sanitize_file_name(trim_white_space(display_name) + "." + *ext);

  auto candidates = unique_name_candidates(wanted);
  while (auto candidate = candidates.next()) {
    const fs::path joined = folder / *candidate;
    // Refuses any candidate whose joined path would not sit directly in the recording's folder.
    if (!joined.has_parent_path() || joined.parent_path() != folder) {
      return Err("Refusing to rename outside " + path_text(folder));
    }
    // The file already has this name, so nothing is moved.
    if (joined == path) return joined;
    auto published = files.publish_without_replacing(path, joined);
    if (published) {
      // The new name exists but the old one remains. This is logged, and the rename still counts
      // as done.
      if (published->source_left) {
        logger()->warn("renamed recording kept its old name too ({}): {}", path_text(path),
                       os_error_text(published->source_left));
      }
      return joined;
    }
    // Only a taken name moves on to the next candidate; any other error stops the rename.
    if (published.error() == std::errc::file_exists) continue;
    return Err("Could not rename " + path_text(path) + ": " + os_error_text(published.error()));
  }
  // Reached once all 1000 candidates are taken.
  return Err("Too many recordings named " + wanted);
}

Status<> discard_recording_file(store::Store& db, const fs::path& file_path) {
  // An empty path names no file: a caller's mistake, not a file already gone.
  if (file_path.empty()) return Err(std::string(kNoRecordingPathGiven));
  auto folder = ensure_recordings_folder();
  if (!folder) return Err(std::move(folder).error());
  return discard_unsaved_recording(db, *folder, file_path);
}

Status<> discard_unsaved_recording(store::Store& db, const fs::path& canonical_folder,
                                   const fs::path& file_path) {
  if (file_path.empty()) return Err(std::string(kNoRecordingPathGiven));
  std::error_code ec;
  fs::path canonical = fs::canonical(file_path, ec);
  // A file that is already gone counts as discarded.
  if (ec == std::errc::no_such_file_or_directory) return {};
  if (ec) return Err("Could not discard the recording: " + os_error_text(ec));

  auto inside = audio::ensure_inside_recordings_dir(canonical, canonical_folder);
  if (!inside) return Err(std::move(inside).error());
  const fs::file_status st = fs::status(*inside, ec);
  // Only a regular file inside the folder with an engine recording name may be removed.
  if (ec || !fs::is_regular_file(st) || !is_engine_recording_name(*inside)) {
    return Err("Only an unsaved recording can be discarded");
  }
  auto known = known_recording_paths(db);
  if (!known) return Err(std::move(known).error());
  // Any store row that points at this file, literally or through its canonical path, keeps it.
  if (known_paths_contains(*inside, *known)) return Err("This recording belongs to a meeting and is kept");
  if (std::error_code ec = platform::posix_file_system().remove(*inside)) {
    return Err("Could not discard the recording: " + os_error_text(ec));
  }
  return {};
}

Result<std::string> register_local_recording(store::Store& db, const WallClock& clock,
                                             const RegisterRequest& request, platform::FileSystem& files) {
  auto canonical = audio::resolve_recording_path(fs::path(request.file_path));
  if (!canonical) return Err(std::move(canonical).error());
  // Only a finished recording file (an audio file directly or deeper inside
  // the folder, never a link): not the minutes or any other file beside it,
  // which a rename and the retention sweep would then take away.
  auto folder = ensure_recordings_folder();
  if (!folder) return Err(std::move(folder).error());
  // The path must pass audio::is_allowed_recording_file and must not be a session working file.
  if (!audio::is_allowed_recording_file(*canonical, *folder) ||
      is_session_working_file(canonical->filename().native())) {
    return Err("Access denied: not a recording in the recordings directory");
  }

  fs::path registered = *canonical;
  // Only a non-blank display name triggers a rename. A failed rename is logged, and registration
  // goes on under the original name.
  if (request.display_name && !trim_white_space(*request.display_name).empty()) {
    auto renamed = rename_recording_for_meeting(*canonical, *request.display_name, files);
    if (renamed) {
      registered = *renamed;
    } else {
      logger()->warn("keeping the original recording name: {}", renamed.error());
    }
  }

  const std::string text = path_text(registered);
  auto st = db.local_recordings().register_skipped_recording(
      {request.meeting_id, request.user_id, text, clock.now()});
  if (!st) {
    // When the store write fails, the file is moved back to its original name. The outcome of that
    // move is ignored, and the store's error is returned.
    if (registered != *canonical) (void)files.publish_without_replacing(registered, *canonical);
    return Err(st.error().display());
  }
  return text;
}

Json to_json(const RecordingsFolder& folder) {
  Json j = Json::object();
  j["path"] = folder.path;
  j["count"] = folder.count;
  j["totalBytes"] = folder.total_bytes;
  return j;
}

RecordingsFolder recordings_folder_stats(const fs::path& folder) {
  RecordingsFolder out;
  out.path = path_text(folder);
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  // An iteration error ends the loop, and the counts so far are returned.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    std::error_code e;
    const fs::file_status st = entry.symlink_status(e);
    // symlink_status does not follow links. Links and folders are skipped, and only the top level
    // is scanned.
    if (e || fs::is_directory(st) || fs::is_symlink(st)) continue;
    const std::string name = entry.path().filename().native();
    if (name.starts_with("chunk_")) continue;
    auto ext = name_extension(name);
    if (!ext || !is_audio_extension(*ext)) continue;
    const std::uintmax_t size = entry.file_size(e);
    if (e) continue;
    // Both sums saturate: with a total of UINT64_MAX-5, adding a 10-byte file gives UINT64_MAX.
    if (out.count < UINT32_MAX) ++out.count;
    out.total_bytes = size > UINT64_MAX - out.total_bytes ? UINT64_MAX : out.total_bytes + size;
  }
  return out;
}

Json to_json(const MeetingLocalRecording& recording) {
  Json j = Json::object();
  j["path"] = recording.path;
  j["sizeBytes"] = recording.size_bytes;
  return j;
}

std::optional<MeetingLocalRecording> get_meeting_local_recording(store::Store& db,
                                                                 std::string_view meeting_id) {
  auto path = meeting_recording_path(db, meeting_id);
  if (!path) return std::nullopt;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(*path, ec);
  // A size that cannot be read is reported as 0 rather than hiding the recording.
  return MeetingLocalRecording{path_text(*path), ec ? 0 : static_cast<std::uint64_t>(size)};
}

}  // namespace quorvel::library
