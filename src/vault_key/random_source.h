// The system random source behind the vault key and the secret store's nonces.
// system_random() reads the kernel's generator (getrandom); tests pass a
// source that fails on cue. Thread-safe.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"

namespace quorvel::vault_key {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Fills `out` completely, or fails with the system's error text.
  virtual Status<> fill(std::span<std::uint8_t> out) = 0;
};

// The process's source over the kernel's generator.
RandomSource& system_random();

}  // namespace quorvel::vault_key
