// VaultKeyStore: the one secret text (the vault key, as hex) kept in the OS
// credential store. The shell layer supplies the real store (QtKeychain, see
// src/platform/keychain); tests use a scripted fake.
//
// Both calls block until the credential store has answered. An ambiguous answer
// (a locked keyring, a store that cannot be reached) is an error, never "none".
#pragma once

#include <optional>
#include <string>

#include "base/result.h"

namespace quorvel::vault_key {

class VaultKeyStore {
 public:
  virtual ~VaultKeyStore() = default;
  // The stored text, none when there is certainly no entry, or the store's
  // error text.
  virtual Result<std::optional<std::string>> load() = 0;
  // Creates or replaces the entry; done, or the store's error text.
  virtual Status<> store(const std::string& text) = 0;
};

}  // namespace quorvel::vault_key
