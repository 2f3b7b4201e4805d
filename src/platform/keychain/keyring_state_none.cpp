// Credential stores that never hide entries need no locked-keyring check.
#include "platform/keychain/keychain_vault_key_store.h"

namespace quorvel::platform {

std::unique_ptr<KeyringState> make_secret_service_keyring_state() { return nullptr; }

}  // namespace quorvel::platform
