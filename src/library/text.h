// Text helpers of the library: paths as text the way the page and the
// database see them, and Unicode white space. The UTF-8 work itself is in
// base/utf8.h. Pure functions; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace quorvel::library {

// The library reads bytes that are not valid UTF-8 as one U+FFFD per byte.
// Paths and file names computed this way are stored in the database and
// compared with later listings, so the choice has to stay as it is.
inline constexpr Utf8Replacement kLibraryReplacement = Utf8Replacement::per_byte;

// A path as text for the page and the database (invalid bytes as U+FFFD).
std::string path_text(const std::filesystem::path& path);
// The last component of a path as text; empty when there is none.
std::string file_name_text(const std::filesystem::path& path);

// Unicode White_Space.
bool is_white_space(char32_t c);
// `text` without white space at both ends.
std::string trim_white_space(std::string_view text);

}  // namespace quorvel::library
