// UTF-8 checks and conversions shared by every module: whether bytes are valid
// UTF-8, and bytes (file names, environment values, answer bodies) turned into
// valid UTF-8 text or code points with U+FFFD for what does not decode.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates
// (U+D800..U+DFFF), nothing above U+10FFFF, no truncated sequences.
bool is_valid_utf8(std::string_view bytes);

// How the lossy conversions replace bytes that do not decode.
enum class Utf8Replacement {
  // One U+FFFD for each maximal subpart: the longest run at that point that
  // could still begin a valid sequence, or a single byte when none could.
  // "\xE2\x82" (a truncated euro sign) reads as one U+FFFD.
  maximal_subpart,
  // One U+FFFD for each byte that does not start a valid sequence; decoding
  // resumes at the next byte. "\xE2\x82" reads as two U+FFFD.
  per_byte,
};

// `bytes` with every invalid sequence replaced by U+FFFD; valid input is
// returned unchanged.
std::string to_utf8_lossy(std::string_view bytes, Utf8Replacement mode = Utf8Replacement::maximal_subpart);

// The code points of `bytes`, invalid sequences read as U+FFFD.
std::u32string decode_utf8(std::string_view bytes, Utf8Replacement mode = Utf8Replacement::maximal_subpart);

// UTF-8 bytes of `text`; code points are written as given (callers pass
// decoded text, which holds no surrogates and nothing above U+10FFFF).
std::string encode_utf8(std::u32string_view text);

}  // namespace quorvel
