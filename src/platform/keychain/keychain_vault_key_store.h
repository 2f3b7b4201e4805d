// KeychainVaultKeyStore: the vault key's entry in the OS credential store
// through QtKeychain (the Secret Service here, the Windows credential store
// there), one generic entry named by the service name and the vault key's
// account. On the Secret Service a read of a locked keyring answers "not
// found" even when the entry exists, so a "not found" is believed only after
// the keyring has been confirmed unlocked (KeyringState).
//
// Calls block until the store answers, at most `timeout` for the whole call
// (the keyring check included), then fail with "timed out"; they may come
// from any thread once the Qt application object exists. The jobs run on one
// keychain thread of the process, so the UI thread never spins a nested event
// loop.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "vault_key/vault_key_store.h"

namespace quorvel::platform {

// Whether the credential store's default keyring can answer reads truthfully.
class KeyringState {
 public:
  virtual ~KeyringState() = default;
  // Done when the default keyring exists and is unlocked; otherwise why not.
  virtual Status<> check_unlocked() = 0;
};

// The Secret Service's default collection, asked through libsecret (Linux);
// null where the credential store needs no such check.
std::unique_ptr<KeyringState> make_secret_service_keyring_state();

class KeychainVaultKeyStore final : public vault_key::VaultKeyStore {
 public:
  explicit KeychainVaultKeyStore(std::string service,
                                 std::unique_ptr<KeyringState> keyring = make_secret_service_keyring_state(),
                                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

  ~KeychainVaultKeyStore() override;

  Result<std::optional<std::string>> load() override;
  Status<> store(const std::string& text) override;

 private:
  struct Worker;
  static Worker* worker();  // null before the Qt application object exists

  std::string service_;
  std::shared_ptr<KeyringState> keyring_;  // shared with a check that outlives a timed-out call
  std::chrono::milliseconds timeout_;
};

}  // namespace quorvel::platform
