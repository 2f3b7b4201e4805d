// Path guards: every file path the page hands back is canonicalized (links
// resolved, "." and ".." removed) and refused unless it lies inside the
// canonical recordings folder, compared whole component by component. Used by
// the recording commands, the library and the upload queue. Any thread.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace quorvel::audio {

// The canonical path of a regular file inside the recordings folder, or one of
// "Recordings directory unavailable: {}", "Failed to read recording file: {}",
// "Access denied: path is outside the recordings directory".
Result<std::filesystem::path, std::string> resolve_recording_path(const std::filesystem::path& path);

// The canonical path when it lies inside `canonical_folder` (the folder itself
// passes), else "Failed to read recording file: {}" (cannot canonicalize) or
// "Access denied: path is outside the recordings directory" (logged).
Result<std::filesystem::path, std::string> ensure_inside_recordings_dir(
    const std::filesystem::path& path, const std::filesystem::path& canonical_folder);

// True for a regular file strictly inside the folder whose extension is one of
// ogg, wav, m4a, mp3, opus, webm (ASCII case ignored). Both paths canonical.
bool is_allowed_recording_file(const std::filesystem::path& canonical_path,
                               const std::filesystem::path& canonical_folder);

// Whether `path` starts with `folder`, whole components only.
bool path_starts_with(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace quorvel::audio
