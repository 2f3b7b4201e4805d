/*
 * Fills 16 bytes from getrandom, falling back to std::random_device if the call fails, then stamps
 * version and variant bits and writes 32 lower-case hex digits in 8-4-4-4-12 groups.
 */
#include "base/uuid.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <random>

namespace quorvel {

std::string random_uuid_v4() {
  std::array<std::uint8_t, 16> b{};
  std::size_t filled = 0;
  while (filled < b.size()) {
    ssize_t n = ::getrandom(b.data() + filled, b.size() - filled, 0);
    if (n < 0) {
      // An interrupted call is retried; partial reads accumulate in filled.
      if (errno == EINTR) continue;
      break;
    }
    filled += static_cast<std::size_t>(n);
  }
  if (filled < b.size()) {
    // The kernel's generator is unavailable: fall back to the library's source.
    std::random_device rd;
    for (auto& x : b) x = static_cast<std::uint8_t>(rd());
  }
  // Byte 6 gets high nibble 4 (the version), and byte 8 gets top bits 10 (the variant).
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[b[i] >> 4];
    out += kHex[b[i] & 0x0F];
  }
  return out;
}

}  // namespace quorvel
