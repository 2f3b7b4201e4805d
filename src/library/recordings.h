// The recordings kept on this computer: the recordings folder, a meeting's
// file through the database, the set of paths any row names, the engine-name
// rule, renaming a recording after its meeting (never replacing a file), the
// discard of unsaved recordings, registering a kept-local recording, and the
// folder's size. Any thread; each database call locks only for itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"
#include "platform/file_system.h"
#include "store/store.h"

namespace quorvel::library {

// Creates the recordings folder when missing and returns its canonical path;
// error "Could not open the recordings folder: {os}".
Result<std::filesystem::path> ensure_recordings_folder();

// The canonical path of the meeting's recording inside the folder. Errors: the
// database's display text, "This meeting's recording isn't on this computer.",
// "This meeting's recording is no longer on this computer.".
Result<std::filesystem::path> meeting_recording_path(store::Store& db, std::string_view meeting_id);

// Every path a database row names, as stored and canonical, compared by their
// text (invalid UTF-8 read as U+FFFD on both sides) with redundant
// separators removed.
using KnownPaths = std::unordered_set<std::string>;
std::string path_key(const std::filesystem::path& path);
Result<KnownPaths> known_recording_paths(store::Store& db);
bool known_paths_contains(const std::filesystem::path& path, const KnownPaths& known);

// "recording_*" or "recovered_*" with the extension ogg in any case.
bool is_engine_recording_name(const std::filesystem::path& path);

// Renames the recording in its folder to "{display name}.{its extension}",
// sanitized, first free candidate; a hard link first, then a rename that
// never replaces. Errors: "{path} has no folder", "Refusing to rename outside
// {folder}", "Could not rename {path}: {os}", "Too many recordings named {name}".
Result<std::filesystem::path> rename_recording_for_meeting(
    const std::filesystem::path& path, std::string_view display_name,
    platform::FileSystem& files = platform::posix_file_system());

// The reply to an empty path handed to a discard: nothing is looked at.
inline constexpr std::string_view kNoRecordingPathGiven =
    "Could not discard the recording: no file path was given";

// The discard command's body: refuses an empty path before the folder is
// touched, then ensures the folder and discards as below.
Status<> discard_recording_file(store::Store& db, const std::filesystem::path& file_path);

// Deletes a recording the user threw away, when it is an engine recording
// inside the folder that no row names. A missing file is success; an empty
// path is refused.
Status<> discard_unsaved_recording(store::Store& db, const std::filesystem::path& canonical_folder,
                                   const std::filesystem::path& file_path);

struct RegisterRequest {
  std::string meeting_id;
  std::string user_id;
  std::string file_path;
  std::optional<std::string> display_name;
};
// Confines the file to the folder (a recording file as the path guards know
// it, not a session's chunk or session file, nor minutes or any other file), renames it after the meeting
// when a display name is given, and writes the meeting's kept-local row; on a database error the file gets
// its name back. Returns the registered path's text.
Result<std::string> register_local_recording(store::Store& db, const WallClock& clock,
                                             const RegisterRequest& request,
                                             platform::FileSystem& files = platform::posix_file_system());

struct RecordingsFolder {
  std::string path;
  std::uint32_t count = 0;
  std::uint64_t total_bytes = 0;
};
Json to_json(const RecordingsFolder& folder);
// Audio files directly in the folder (no links, no "chunk_" files). Never fails.
RecordingsFolder recordings_folder_stats(const std::filesystem::path& folder);

struct MeetingLocalRecording {
  std::string path;
  std::uint64_t size_bytes = 0;
};
Json to_json(const MeetingLocalRecording& recording);
// The meeting's file and size; none on any failure.
std::optional<MeetingLocalRecording> get_meeting_local_recording(store::Store& db,
                                                                 std::string_view meeting_id);

}  // namespace quorvel::library
