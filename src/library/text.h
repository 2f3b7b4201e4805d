// UTF-8 helpers of the library: decoding to code points (bytes that are not
// valid UTF-8 become U+FFFD), encoding back, and paths as text the way the
// page and the database see them. Pure functions; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvel::library {

bool is_valid_utf8(std::string_view bytes);
// Code points of `bytes`; every invalid sequence reads as one U+FFFD.
std::u32string decode_utf8(std::string_view bytes);
std::string encode_utf8(std::u32string_view text);
// `bytes` with every invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// A path as text for the page and the database (invalid parts as U+FFFD).
std::string path_text(const std::filesystem::path& path);
// The last component of a path as text; empty when there is none.
std::string file_name_text(const std::filesystem::path& path);

// Unicode White_Space.
bool is_white_space(char32_t c);
// `text` without white space at both ends.
std::string trim_white_space(std::string_view text);

}  // namespace quorvel::library
