// Confinement of the paths that the page hands back to the recordings folder:
// canonicalize (links, "." and ".." resolved) and refuse anything outside the
// canonical folder, compared whole component by component. The library's own
// copy of the recording commands' guards, with the same texts. Any thread.
#pragma once

#include <filesystem>
#include <string>

#include "lib/result.h"

namespace quorvel::library {

// Whether `path` is `folder` or lies below it, whole components only.
bool path_is_within(const std::filesystem::path& path, const std::filesystem::path& folder);

// The canonical path when it lies inside `canonical_folder` (the folder itself
// passes). Errors: "Failed to read recording file: {os}" (cannot canonicalize,
// a missing file included), "Access denied: path is outside the recordings
// directory" (logged with the canonical path).
Result<std::filesystem::path> guard_inside_folder(const std::filesystem::path& path,
                                                  const std::filesystem::path& canonical_folder);

// guard_inside_folder against the canonical recordings folder; error
// "Recordings directory unavailable: {os}" when the folder cannot be resolved.
Result<std::filesystem::path> guard_recording_path(const std::filesystem::path& path);

}  // namespace quorvel::library
