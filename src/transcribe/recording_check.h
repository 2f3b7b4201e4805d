// The check that a path the page sent names one of the application's own
// recordings: an existing regular ".ogg" file (any letter case) whose
// canonical path lies inside the canonical recordings folder. Every failure is
// "not_a_recording", never "io". Quick file-system queries; any thread.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "transcribe/private_mode_error.h"

namespace quorvel::transcribe {

// The text after the last "." of a file name; empty for a name without one,
// a name whose only "." is its first character, and "..".
std::string_view file_extension(std::string_view file_name);

// True when `inside`'s components start with all of `folder`'s components.
bool path_is_within(const std::filesystem::path& inside, const std::filesystem::path& folder);

// The canonical path of the recording, or "not_a_recording".
Result<std::filesystem::path, PrivateModeError> check_transcribable_recording(
    const std::filesystem::path& given, const std::filesystem::path& recordings_dir);

}  // namespace quorvel::transcribe
