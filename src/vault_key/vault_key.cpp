/*
 * Manages the vault key's lifecycle. get_or_create_vault_key reads a hex key from a VaultKeyStore,
 * or makes, stores and re-reads a random one. prepare_vault_key puts that key once into the
 * process-wide PreparedVaultKey and returns the marker password. derive_password_key later turns
 * the marker into a BLAKE3-derived snapshot key from the prepared key, and any other password into
 * its plain BLAKE3 hash. Hex texts and hasher states are wiped with sodium_memzero after use. The
 * legacy helpers only locate, test and unlink one file in the data folder.
 */
#include "vault_key/vault_key.h"

#include <blake3.h>
#include <sodium.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/log.h"

namespace quorvel::vault_key {
namespace fs = std::filesystem;

namespace {

log::Logger vault_log() { return log::logger("quorvel_lib::vault_key"); }

bool ensure_sodium() {
  // Initialized once on the first call, even with concurrent callers. A negative sodium_init
  // result leaves it false.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

class KernelRandom final : public RandomSource {
 public:
  Status<> fill(std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      // Flags 0 may return fewer bytes than asked, so the loop resumes at done. EINTR is retried.
      ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Err(os_error_text(std::error_code(errno, std::generic_category())));
      }
      done += static_cast<std::size_t>(n);
    }
    return {};
  }
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes exactly 32 bytes of hex (either case); none otherwise.
std::optional<Key> decode_key(std::string_view hex) {
  if (hex.size() != 2 * kKeySize) return std::nullopt;
  Key key{};
  for (std::size_t i = 0; i < kKeySize; ++i) {
    int hi = hex_value(hex[2 * i]);
    int lo = hex_value(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      sodium_memzero(key.data(), key.size());
      return std::nullopt;
    }
    key[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return key;
}

// Unlinks a file (never a folder): true when removed, false when missing.
Result<bool> remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  return Err(os_error_text(std::error_code(errno, std::generic_category())));
}

// Byte-for-byte equality in time independent of where the texts differ.
bool equal_secret(std::string_view a, std::string_view b) {
  // The lengths are compared openly and only the contents in constant time. Two empty texts are
  // equal without calling the library.
  return a.size() == b.size() && (a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0);
}

}  // namespace

RandomSource& system_random() {
  static KernelRandom source;
  return source;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // Writes the high nibble first, so byte 0xab becomes "ab". The output is twice the input
    // length.
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0f]);
  }
  return out;
}

PasswordKey derive_password_key(std::span<const std::uint8_t> password, const std::optional<Key>& prepared) {
  ensure_sodium();
  PasswordKey out;
  const bool is_marker = password.size() == kMarkerPassword.size() &&
                         sodium_memcmp(password.data(), kMarkerPassword.data(), kMarkerPassword.size()) == 0;
  if (is_marker) {
    if (prepared) {
      blake3_hasher hasher;
      // Uses derive-key mode with the fixed context, keyed by the prepared vault key, so the same
      // prepared key always yields the same snapshot key.
      blake3_hasher_init_derive_key_raw(&hasher, kDeriveContext.data(), kDeriveContext.size());
      blake3_hasher_update(&hasher, prepared->data(), prepared->size());
      blake3_hasher_finalize(&hasher, out.key.data(), out.key.size());
      sodium_memzero(&hasher, sizeof hasher);
      return out;
    }
    vault_log()->error("[Vault] keychain vault opened before prepare_vault_key; using a throwaway key");
    // Marked throwaway because this random key is never stored. Nothing sealed with it could be
    // reopened after exit.
    out.throwaway = true;
    // If getrandom fails, libsodium's generator fills the key instead, so no error reaches the
    // caller.
    if (!system_random().fill(out.key)) randombytes_buf(out.key.data(), out.key.size());
    return out;
  }
  blake3_hasher hasher;
  // Any other password gets plain BLAKE3 with 32 bytes of output and no salt, so equal passwords
  // always give equal keys.
  blake3_hasher_init(&hasher);
  blake3_hasher_update(&hasher, password.data(), password.size());
  blake3_hasher_finalize(&hasher, out.key.data(), out.key.size());
  sodium_memzero(&hasher, sizeof hasher);
  return out;
}

Key hash_vault_password(std::span<const std::uint8_t> password, const std::optional<Key>& prepared) {
  return derive_password_key(password, prepared).key;
}

// ---- PreparedVaultKey ------------------------------------------------------

PreparedVaultKey::~PreparedVaultKey() {
  if (const std::uint8_t* p = key_.load()) sodium_free(const_cast<std::uint8_t*>(p));
}

std::optional<Key> PreparedVaultKey::get() const {
  // The acquire load pairs with the release store in set, so a non-null pointer is seen only after
  // the key bytes are written. The caller gets its own copy.
  const std::uint8_t* p = key_.load(std::memory_order_acquire);
  if (!p) return std::nullopt;
  Key key;
  std::memcpy(key.data(), p, key.size());
  return key;
}

bool PreparedVaultKey::set(const Key& key) {
  ensure_sodium();
  // The first caller wins. Any later call returns false at once and leaves the stored key
  // untouched, even while the first call is still copying.
  if (setting_.test_and_set(std::memory_order_acq_rel)) return false;
  auto* p = static_cast<std::uint8_t*>(sodium_malloc(kKeySize));
  if (!p) {
    // Allocation failed, so the flag is cleared to let a later set try again.
    setting_.clear();
    return false;
  }
  std::memcpy(p, key.data(), kKeySize);
  // The buffer is made read-only before it is published, so no thread sees a writable key.
  sodium_mprotect_readonly(p);
  key_.store(p, std::memory_order_release);
  return true;
}

PreparedVaultKey& prepared_vault_key() {
  static PreparedVaultKey* instance = new PreparedVaultKey();  // lives until exit, never torn down
  return *instance;
}

Key vault_password_hash(std::span<const std::uint8_t> password) {
  return hash_vault_password(password, prepared_vault_key().get());
}

PasswordKey vault_password_key(std::span<const std::uint8_t> password) {
  return derive_password_key(password, prepared_vault_key().get());
}

// ---- Vault key in the credential store -------------------------------------

Result<LoadedVaultKey> get_or_create_vault_key(VaultKeyStore& store, RandomSource& random) {
  ensure_sodium();
  auto loaded = store.load();
  if (!loaded) return Err(loaded.error());
  if (loaded->has_value()) {
    std::string& text = **loaded;
    // Surrounding whitespace is dropped, then exactly 64 hex characters of either case are
    // required.
    auto key = decode_key(trim(text));
    sodium_memzero(text.data(), text.size());
    if (!key) return Err(std::string("stored vault key is malformed"));
    return LoadedVaultKey{*key, false};
  }

  LoadedVaultKey made;
  made.created = true;
  if (auto filled = random.fill(made.key); !filled) return Err("no OS randomness: " + filled.error());
  std::string hex = to_hex(made.key);
  auto stored = store.store(hex);
  if (!stored) {
    sodium_memzero(hex.data(), hex.size());
    return Err(stored.error());
  }
  // Reading the key back confirms the store kept it. A store that accepts the write without
  // keeping it ends in the persist error below.
  auto again = store.load();
  if (!again) {
    sodium_memzero(hex.data(), hex.size());
    return Err(again.error());
  }
  // Both sides are trimmed before comparing, so a trailing newline added by the store still
  // matches.
  const bool persisted = again->has_value() && equal_secret(trim(**again), hex);
  if (again->has_value()) sodium_memzero((*again)->data(), (*again)->size());
  sodium_memzero(hex.data(), hex.size());
  if (!persisted) return Err(std::string("credential store did not persist the vault key"));
  return made;
}

std::string vault_key_service_name(std::string_view identifier) {
  std::string_view trimmed = trim(identifier);
  return std::string(trimmed.empty() ? kDefaultServiceName : trimmed);
}

Result<std::string> prepare_vault_key(PreparedVaultKey& prepared, VaultKeyStore& store,
                                      const std::optional<fs::path>& data_dir, RandomSource& random) {
  // Once a key is prepared the credential store is not read again, and every later call just
  // returns the marker.
  if (prepared.get()) return std::string(kMarkerPassword);

  auto key = get_or_create_vault_key(store, random);
  if (!key) {
    vault_log()->warn("[Vault] OS credential store unavailable: {}", key.error());
    return Err("OS credential store unavailable: " + key.error());
  }

  // A new key means any current snapshot was sealed under a key derived from an earlier vault key
  // and can no longer be opened, so it is removed. A failed removal is only logged, and
  // preparation still succeeds.
  if (key->created && data_dir) {
    auto removed = remove_file(*data_dir / kSnapshotFileName);
    if (!removed) {
      vault_log()->error("[Vault] could not remove the vault keyed by the previous key: {}", removed.error());
    } else if (*removed) {
      vault_log()->warn("[Vault] new vault key: removed the vault keyed by the previous one");
    }
  }

  // Losing the race to another set is no error. The check below fails only when no key is set at
  // all.
  const bool set = prepared.set(key->key);  // a key set meanwhile stays
  sodium_memzero(key->key.data(), key->key.size());
  if (!set && !prepared.get()) {
    vault_log()->warn("[Vault] OS credential store unavailable: no protected memory for the vault key");
    return Err(std::string("OS credential store unavailable: no protected memory for the vault key"));
  }
  return std::string(kMarkerPassword);
}

// ---- Legacy snapshot -------------------------------------------------------

Result<fs::path> legacy_vault_path(const std::optional<fs::path>& data_dir) {
  if (!data_dir) return Err(std::string("unknown path"));
  return *data_dir / kLegacySnapshotFileName;
}

Result<bool> legacy_vault_exists(const std::optional<fs::path>& data_dir) {
  auto path = legacy_vault_path(data_dir);
  if (!path) return Err(path.error());
  std::error_code ec;
  // Follows symlinks. An error such as denied access gives false rather than failing.
  const bool file = fs::is_regular_file(*path, ec);
  return file && !ec;
}

Status<> delete_legacy_vault(const std::optional<fs::path>& data_dir) {
  auto path = legacy_vault_path(data_dir);
  if (!path) return Err(path.error());
  // A missing file (false) counts as success.
  auto removed = remove_file(*path);
  if (!removed) return Err(removed.error());
  return {};
}

}  // namespace quorvel::vault_key
