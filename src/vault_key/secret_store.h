// The secret store (the page's "vault"): encrypted snapshot files holding named
// clients with record stores. The page loads a snapshot with a password, which
// the store turns into the snapshot key with the vault password hash
// (vault_key.h); records live in guarded memory until the snapshot is
// unloaded (destroy) and reach the disk only through save.
//
// Only the two snapshot names ("quorvel-auth-v2.hold", "quorvel-auth.hold") in
// the data folder may be opened; any other path is refused. The legacy file
// is never written, and saving under a throwaway key (the marker hashed
// before prepare_vault_key) is refused.
// Thread-safe: every call holds the store's lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/file_system.h"
#include "vault_key/random_source.h"
#include "vault_key/snapshot_codec.h"
#include "vault_key/vault_key.h"

namespace quorvel::vault_key {

struct SecretStoreOptions {
  // The application data folder; none when unknown (then every path is refused).
  std::optional<std::filesystem::path> data_dir;
  // Password to snapshot key; the process's prepared vault key by default.
  std::function<PasswordKey(std::span<const std::uint8_t>)> hash_password = vault_password_key;
  // Nonces of new snapshot files.
  RandomSource* random = &system_random();
  // Where snapshot files are written (tests fail or interrupt its calls).
  platform::FileSystem* files = &platform::posix_file_system();
};

class SecretStore {
 public:
  explicit SecretStore(SecretStoreOptions options);
  ~SecretStore();  // every loaded snapshot is zeroed and released
  SecretStore(const SecretStore&) = delete;
  SecretStore& operator=(const SecretStore&) = delete;

  // Loads a snapshot file with `password` (a missing file is an empty
  // snapshot). A snapshot already loaded under that path is replaced only when
  // the load succeeds; a failed load changes nothing on disk or in memory.
  Status<> initialize(const std::string& snapshot_path, std::span<const std::uint8_t> password);
  // Unloads the snapshot (its memory zeroed); unsaved changes are dropped.
  // Nothing loaded is no error.
  Status<> destroy(const std::string& snapshot_path);
  // Writes the snapshot atomically: temporary file (mode 0600) in the same
  // folder, fsync, rename over the old file, fsync of the folder. Refused for
  // the legacy file and for a snapshot opened under a throwaway key.
  Status<> save(const std::string& snapshot_path);

  // Fails with "Client already exists: {}" when the client exists.
  Status<> create_client(const std::string& snapshot_path, const std::string& client);
  // Fails with "Client not found: {}" unless the snapshot holds the client.
  Status<> load_client(const std::string& snapshot_path, const std::string& client);

  Result<std::optional<std::vector<std::uint8_t>>> get_record(const std::string& snapshot_path,
                                                              const std::string& client,
                                                              const std::string& key);
  Status<> save_record(const std::string& snapshot_path, const std::string& client, const std::string& key,
                       std::span<const std::uint8_t> value);
  // Removing a record that does not exist is no error.
  Status<> remove_record(const std::string& snapshot_path, const std::string& client, const std::string& key);
  // Stores a secret in one of the client's vaults; secrets are never read back.
  Status<> save_secret(const std::string& snapshot_path, const std::string& client, const std::string& vault,
                       const std::string& record_path, std::span<const std::uint8_t> secret);

  // Whether a snapshot is loaded under the path (tests, diagnostics).
  bool is_loaded(const std::string& snapshot_path);

 private:
  struct Snapshot;
  Result<std::filesystem::path> resolve(const std::string& snapshot_path) const;
  Result<Snapshot*> loaded(const std::string& snapshot_path);
  Result<VaultClient*> client_of(const std::string& snapshot_path, const std::string& client);

  SecretStoreOptions options_;
  std::mutex mutex_;
  std::map<std::filesystem::path, std::unique_ptr<Snapshot>> snapshots_;  // guarded by mutex_
};

// Writes `bytes` to `path` through a temporary file in the same folder (mode
// 0600, fsync, rename, fsync of the folder); the old file stays whole until
// the rename. The temporary file is removed when a step fails.
Status<> write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                               platform::FileSystem& files = platform::posix_file_system());

}  // namespace quorvel::vault_key
