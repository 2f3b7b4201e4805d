/*
 * Wraps libsodium's guarded allocator. Construction allocates and zero-fills. Moves hand the
 * pointer over and leave the source empty. release() restores write access before freeing, so a
 * buffer left no-access or read-only can still be freed.
 */
#include "vault_key/guarded_bytes.h"

#include <sodium.h>

#include <cstring>
#include <new>
#include <utility>

namespace quorvel::vault_key {

bool sodium_ready() {
  // A function-local static, so sodium_init runs once even with concurrent first callers, and a
  // failure is remembered for the process.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

GuardedBytes::GuardedBytes(std::size_t size) : size_(size) {
  // A zero size allocates nothing: data() stays null and the protection calls do nothing.
  if (size == 0) return;
  if (!sodium_ready()) throw std::bad_alloc();
  data_ = static_cast<std::uint8_t*>(sodium_malloc(size));
  if (!data_) throw std::bad_alloc();
  std::memset(data_, 0, size);
}

GuardedBytes::GuardedBytes(std::span<const std::uint8_t> data) : GuardedBytes(data.size()) {
  if (!data.empty()) std::memcpy(data_, data.data(), data.size());
}

GuardedBytes::~GuardedBytes() { release(); }

GuardedBytes::GuardedBytes(GuardedBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

GuardedBytes& GuardedBytes::operator=(GuardedBytes&& other) noexcept {
  if (this != &other) {
    // Frees the current buffer before taking the other's; a self-move changes nothing.
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void GuardedBytes::release() {
  if (data_) {
    sodium_mprotect_readwrite(data_);
    sodium_free(data_);  // makes the pages writable, zeroes them, unlocks and frees
  }
  data_ = nullptr;
  size_ = 0;
}

void GuardedBytes::make_noaccess() {
  if (data_) sodium_mprotect_noaccess(data_);
}
void GuardedBytes::make_readonly() {
  if (data_) sodium_mprotect_readonly(data_);
}
void GuardedBytes::make_readwrite() {
  if (data_) sodium_mprotect_readwrite(data_);
}

}  // namespace quorvel::vault_key
