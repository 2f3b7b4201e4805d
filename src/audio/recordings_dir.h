// Where recordings live. On Windows: %APPDATA%\Quorvel\recordings. Here:
// $APPDATA when set (tests set it), else $XDG_DATA_HOME (default
// ~/.local/share), then "Quorvel/recordings"; never the working directory.
// Builds the path only: creates nothing and never fails.
#pragma once

#include <filesystem>

namespace quorvel::audio {

std::filesystem::path recordings_dir();

}  // namespace quorvel::audio
