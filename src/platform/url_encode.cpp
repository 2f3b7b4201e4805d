/*
 * Percent-encodes text byte by byte: each byte is kept, becomes "+", or becomes "%" plus two
 * uppercase hex digits. The output is never shorter than the input.
 */
#include "platform/url_encode.h"

namespace quorvel {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool is_alnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void escape(std::string& out, unsigned char c) {
  out += '%';
  // High nibble first, then low: byte 0x2F ("/") gives "%2F", and byte 0xC3 gives "%C3".
  out += kHex[c >> 4];
  out += kHex[c & 0x0f];
}

}  // namespace

std::string form_encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // "~" is escaped here (as "%7E") but kept by percent_encode_segment, and "*" is the reverse.
    if (is_alnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      escape(out, c);
    }
  }
  return out;
}

std::string percent_encode_segment(std::string_view segment) {
  std::string out;
  out.reserve(segment.size());
  for (unsigned char c : segment) {
    if (is_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      escape(out, c);
    }
  }
  return out;
}

}  // namespace quorvel
