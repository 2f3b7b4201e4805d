#include "base/utf8.h"

#include <cstddef>

namespace quorvel {

namespace {

// What stands at one position of the input.
struct Sequence {
  std::size_t
      length;  // bytes it covers: the whole sequence, or the maximal subpart when invalid (at least 1)
  bool valid;
  char32_t code_point;  // when valid
};

// Reads the sequence at `s[i]`. The lead byte fixes the length and the range
// of the second byte; that range is what rules out overlong forms (E0, F0),
// surrogates (ED) and values above U+10FFFF (F4, and no lead above F4). The
// further bytes are plain continuation bytes 80..BF.
Sequence sequence_at(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return {1, true, c};
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return {1, false, 0};  // a continuation byte, C0, C1 or F5..FF: never a lead
  }
  std::size_t k = 1;
  for (; k < len && i + k < s.size(); ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if (cc < (k == 1 ? lo : 0x80) || cc > (k == 1 ? hi : 0xBF)) break;
    cp = (cp << 6) | (cc & 0x3F);
  }
  if (k < len) return {k, false, 0};
  return {len, true, cp};
}

// Calls `valid(i, length, code_point)` for each valid sequence and
// `invalid()` for each replacement, in order.
template <typename Valid, typename Invalid>
void walk(std::string_view s, Utf8Replacement mode, Valid valid, Invalid invalid) {
  for (std::size_t i = 0; i < s.size();) {
    const Sequence seq = sequence_at(s, i);
    if (seq.valid) {
      valid(i, seq.length, seq.code_point);
      i += seq.length;
    } else {
      invalid();
      i += mode == Utf8Replacement::maximal_subpart ? seq.length : 1;
    }
  }
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Sequence seq = sequence_at(bytes, i);
    if (!seq.valid) return false;
    i += seq.length;
  }
  return true;
}

std::string to_utf8_lossy(std::string_view bytes, Utf8Replacement mode) {
  std::string out;
  out.reserve(bytes.size());
  walk(
      bytes, mode, [&](std::size_t i, std::size_t len, char32_t) { out.append(bytes.substr(i, len)); },
      [&] { out += "\xEF\xBF\xBD"; });
  return out;
}

std::u32string decode_utf8(std::string_view bytes, Utf8Replacement mode) {
  std::u32string out;
  out.reserve(bytes.size());
  walk(
      bytes, mode, [&](std::size_t, std::size_t, char32_t cp) { out.push_back(cp); },
      [&] { out.push_back(U'\uFFFD'); });
  return out;
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace quorvel
