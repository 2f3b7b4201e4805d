/*
 * Turns paths into UTF-8 text using the library's per-byte replacement. It trims Unicode white
 * space by decoding to code points, scanning both ends, then re-encoding.
 */
#include "library/text.h"

namespace quorvel::library {

std::string path_text(const std::filesystem::path& path) {
  return to_utf8_lossy(path.native(), kLibraryReplacement);
}

std::string file_name_text(const std::filesystem::path& path) {
  return to_utf8_lossy(path.filename().native(), kLibraryReplacement);
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Invalid bytes become U+FFFD before trimming, so the result is valid UTF-8; an all-white-space
// input gives an empty string.
std::string trim_white_space(std::string_view text) {
  std::u32string cps = decode_utf8(text, kLibraryReplacement);
  std::size_t b = 0, e = cps.size();
  while (b < e && is_white_space(cps[b])) ++b;
  while (e > b && is_white_space(cps[e - 1])) --e;
  return encode_utf8(std::u32string_view(cps).substr(b, e - b));
}

}  // namespace quorvel::library
