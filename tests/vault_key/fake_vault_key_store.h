// An in-memory VaultKeyStore whose answers a test scripts: a held entry that
// store() writes (unless told not to persist), scripted load answers taken
// first in order, and an error for store(). Counts every call.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "vault_key/vault_key_store.h"

namespace quorvel::testing {

class FakeVaultKeyStore final : public vault_key::VaultKeyStore {
 public:
  std::optional<std::string> entry;                               // the credential's text
  std::deque<Result<std::optional<std::string>>> scripted_loads;  // answered before `entry`
  std::optional<std::string> store_error;                         // store() fails with this
  bool persist = true;                                            // store() updates `entry`
  int loads = 0;
  std::vector<std::string> stored;  // every text store() was given

  Result<std::optional<std::string>> load() override {
    ++loads;
    if (!scripted_loads.empty()) {
      auto next = std::move(scripted_loads.front());
      scripted_loads.pop_front();
      return next;
    }
    return entry;
  }

  Status<> store(const std::string& text) override {
    stored.push_back(text);
    if (store_error) return Err(*store_error);
    if (persist) entry = text;
    return {};
  }
};

}  // namespace quorvel::testing
