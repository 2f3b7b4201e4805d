// The page-facing commands of the secret store ("plugin:vault|<name>"), as the
// shell routes them for the main window: each takes the page's argument object
// and answers like an application command (JSON result, or an error string).
// The sign-in window is granted none of them; the shell refuses those calls
// before they get here. Thread-safe (the store locks).
//
// Arguments (camelCase): snapshotPath on every command; initialize: password;
// create_client, load_client: client; get_store_record, remove_store_record:
// client, key; save_store_record: client, key, value (array of bytes);
// save_secret: client, vault, recordPath, secret (array of bytes). Names
// (client, key, vault, recordPath) are text or an array of bytes.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "commands/command.h"
#include "base/json.h"
#include "vault_key/secret_store.h"

namespace quorvel::vault_key {

inline constexpr std::string_view kVaultPluginName = "vault";
inline constexpr std::array<std::string_view, 10> kVaultPluginCommands = {
    "create_client",       "destroy", "execute_procedure", "get_store_record", "initialize", "load_client",
    "remove_store_record", "save",    "save_secret",       "save_store_record"};

// Runs the vault command `command` (the name after "plugin:vault|"); none when
// the name is not one of kVaultPluginCommands.
std::optional<commands::Outcome> invoke_vault_plugin(SecretStore& store, std::string_view command,
                                                     const Json& args);

}  // namespace quorvel::vault_key
