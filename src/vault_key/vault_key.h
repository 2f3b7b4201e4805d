// The vault key: a random 32-byte key kept in the OS credential store that
// unlocks the secret store's snapshot file. The page never sees it: it gets
// the fixed marker password from prepare_vault_key, and the secret store turns
// exactly that marker into the snapshot key derived from the vault key.
//
// prepare_vault_key and the legacy-file calls run on the UI thread; the
// password hash may run on any thread (the prepared key is set once).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "base/os_error.h"
#include "base/result.h"
#include "vault_key/random_source.h"
#include "vault_key/vault_key_store.h"

namespace quorvel::vault_key {

// The only password for which the snapshot key comes from the vault key
// (34 characters, compared byte for byte).
inline constexpr std::string_view kMarkerPassword = "quorvel:vault-key-marker:keychain1";
// BLAKE3 key-derivation context of the snapshot key; every snapshot depends on
// it, so it never changes.
inline constexpr std::string_view kDeriveContext =
    "Quorvel desktop 2026-01-15 session-vault snapshot key v1.00";
// Account (user) name of the credential-store entry.
inline constexpr std::string_view kAccount = "quorvel-vault-key-v1";
// Service name used when the application identifier is blank.
inline constexpr std::string_view kDefaultServiceName = "com.ostrany.quorvel";
// The secret store's files in the application data folder.
inline constexpr std::string_view kSnapshotFileName = "quorvel-auth-v2.hold";
inline constexpr std::string_view kLegacySnapshotFileName = "quorvel-auth.hold";

inline constexpr std::size_t kKeySize = 32;
using Key = std::array<std::uint8_t, kKeySize>;

// A snapshot key and whether it is a throwaway (the marker hashed before any
// vault key was prepared: the key is lost at exit, so nothing may be saved
// under it).
struct PasswordKey {
  Key key{};
  bool throwaway = false;
};

// The password hash: the marker with a prepared key gives the BLAKE3 derived
// key; the marker without one gives fresh random bytes (logged as an error);
// any other password gives its BLAKE3-256 hash. Never fails.
PasswordKey derive_password_key(std::span<const std::uint8_t> password, const std::optional<Key>& prepared);
Key hash_vault_password(std::span<const std::uint8_t> password, const std::optional<Key>& prepared);

// The process-wide prepared vault key (PREPARED_VAULT_KEY): unset until the
// first successful prepare_vault_key, then fixed until exit. The key bytes
// live in libsodium guarded memory, read-only once set.
class PreparedVaultKey {
 public:
  PreparedVaultKey() = default;
  ~PreparedVaultKey();
  PreparedVaultKey(const PreparedVaultKey&) = delete;
  PreparedVaultKey& operator=(const PreparedVaultKey&) = delete;

  std::optional<Key> get() const;
  // Sets the key once; false (and the earlier key kept) when already set.
  bool set(const Key& key);

 private:
  std::atomic<const std::uint8_t*> key_{nullptr};
  std::atomic_flag setting_ = ATOMIC_FLAG_INIT;
};

// The process's PREPARED_VAULT_KEY.
PreparedVaultKey& prepared_vault_key();

// The functions the secret store is built with: hash `password` with the
// process's prepared key (if any).
Key vault_password_hash(std::span<const std::uint8_t> password);
PasswordKey vault_password_key(std::span<const std::uint8_t> password);

struct LoadedVaultKey {
  Key key{};
  bool created = false;
};

// Loads the vault key, or creates, stores and re-reads a new one. Errors:
// the store's texts, "stored vault key is malformed", "no OS randomness: {}",
// "credential store did not persist the vault key".
Result<LoadedVaultKey> get_or_create_vault_key(VaultKeyStore& store, RandomSource& random = system_random());

// The credential-store service name: the identifier trimmed, or the built-in
// identifier when blank.
std::string vault_key_service_name(std::string_view identifier);

// Body of the command prepare_vault_key: the marker password, or
// "OS credential store unavailable: {}". Reads the store only while `prepared`
// is unset; deletes the current snapshot in `data_dir` when a new key was made.
Result<std::string> prepare_vault_key(PreparedVaultKey& prepared, VaultKeyStore& store,
                                      const std::optional<std::filesystem::path>& data_dir,
                                      RandomSource& random = system_random());

// The legacy snapshot: data folder joined with "quorvel-auth.hold"; fails with
// "unknown path" when the data folder is not known.
Result<std::filesystem::path> legacy_vault_path(const std::optional<std::filesystem::path>& data_dir);
// True when the legacy snapshot exists and is a file (links followed); false
// also when its metadata cannot be read.
Result<bool> legacy_vault_exists(const std::optional<std::filesystem::path>& data_dir);
// Deletes the legacy snapshot; a missing file counts as success. Fails with
// the system's error text.
Status<> delete_legacy_vault(const std::optional<std::filesystem::path>& data_dir);

// "{message} (os error {code})", the form every OS error takes in a message.
using quorvel::os_error_text;

// 64 lowercase hex characters of `key`.
std::string to_hex(std::span<const std::uint8_t> bytes);

}  // namespace quorvel::vault_key
