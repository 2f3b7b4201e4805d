// The locked-keyring check over libsecret (Secret Service on the session bus).
#include <libsecret/secret.h>

#include "platform/keychain/keychain_vault_key_store.h"

namespace quorvel::platform {
namespace {

// Takes ownership of `error`. It frees the error when there is one and returns its message, or
// `fallback` when there is no error or it carries no message, so each failure path hands it over
// in one expression.
std::string take_message(GError* error, const char* fallback) {
  std::string text = error && error->message ? error->message : fallback;
  if (error) g_error_free(error);
  return text;
}

class SecretServiceKeyringState final : public KeyringState {
 public:
  Status<> check_unlocked() override {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) return Err("Secret Service unavailable: " + take_message(error, "no service"));
    SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, nullptr, &error);
    // The service reference is released before the error checks, so no return path below leaks it.
    g_object_unref(service);
    if (error) return Err("Secret Service unavailable: " + take_message(error, "no answer"));
    // No error yet no collection means the default alias points nowhere, which is reported apart
    // from a bus failure.
    if (!collection) return Err(std::string("the Secret Service has no default keyring"));
    const bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    if (locked) return Err(std::string("the default keyring is locked"));
    return {};
  }
};

}  // namespace

std::unique_ptr<KeyringState> make_secret_service_keyring_state() {
  return std::make_unique<SecretServiceKeyringState>();
}

}  // namespace quorvel::platform
