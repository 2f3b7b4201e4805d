// The page-facing commands of the secret store ("plugin:vault|<name>"): rows
// of the registry that the product adds when it has a store. The shell's
// permission table grants them to the main window only; the dispatcher
// refuses a window without the grant. Each reads the page's argument object
// and answers like an application command (JSON result, or an error string).
// Thread-safe (the store locks).
//
// Arguments (camelCase): snapshotPath on every command; initialize: password;
// create_client, load_client: client; get_store_record, remove_store_record:
// client, key; save_store_record: client, key, value (array of bytes);
// save_secret: client, vault, recordPath, secret (array of bytes). Names
// (client, key, vault, recordPath) are text or an array of bytes. Passwords
// and secrets are wiped once the call is answered.
#pragma once

#include <vector>

#include "commands/command.h"
#include "vault_key/secret_store.h"

namespace quorvel::vault_key {

// The ten rows over `store`, which must outlive the dispatcher that runs them.
std::vector<commands::Command> vault_plugin_commands(SecretStore& store);

}  // namespace quorvel::vault_key
