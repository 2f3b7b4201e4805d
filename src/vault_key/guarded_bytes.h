// GuardedBytes: a byte buffer in libsodium guarded memory (locked in RAM,
// guard pages on both sides, canary) that is zeroed and released when the
// object goes away. Holds the secret store's keys and plaintext. Move-only;
// not thread-safe (the owner locks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quorvel::vault_key {

class GuardedBytes {
 public:
  GuardedBytes() = default;
  // `size` zero bytes; throws std::bad_alloc when guarded memory is exhausted.
  explicit GuardedBytes(std::size_t size);
  explicit GuardedBytes(std::span<const std::uint8_t> data);
  ~GuardedBytes();
  GuardedBytes(GuardedBytes&& other) noexcept;
  GuardedBytes& operator=(GuardedBytes&& other) noexcept;
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::span<std::uint8_t> span() { return {data_, size_}; }
  std::span<const std::uint8_t> span() const { return {data_, size_}; }

  // Page protection: a key sits unreadable between uses.
  void make_noaccess();
  void make_readonly();
  void make_readwrite();

 private:
  void release();
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// libsodium is initialised (once per process); false when it cannot be.
bool sodium_ready();

}  // namespace quorvel::vault_key
