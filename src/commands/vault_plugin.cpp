/*
 * Builds the ten page-facing vault rows over one secret store; each is a thin lambda that reads
 * its named arguments and forwards them to one store method. vault_row gives every row the same
 * shape: the snapshot path is put first among the arguments, errors are answered as text, and the
 * body is wrapped so that running out of protected memory becomes an error answer instead of an
 * escaping exception. The store is captured by pointer, so all rows share it and it must outlive
 * them.
 */
#include "commands/vault_plugin.h"

#include <sodium.h>

#include <new>

namespace quorvel::vault_key {
namespace {

using commands::ArgSpec;
using commands::CommandArgs;
using commands::Outcome;
using enum commands::ArgKind;

// Passes the store's error through unchanged as the answer's error text.
Outcome reply(const Status<>& done) { return done ? Outcome::ok() : Outcome::error(done.error()); }

// Each byte becomes one JSON number, so the bytes {1, 255} are answered as [1,255].
Json byte_array(const std::vector<std::uint8_t>& bytes) {
  Json out = Json::array();
  for (std::uint8_t b : bytes) out.push_back(b);
  return out;
}

constexpr ArgSpec kPath{"snapshotPath", VaultText};
constexpr ArgSpec kClient{"client", VaultName};
constexpr ArgSpec kKey{"key", VaultName};

// A vault row: every one reads the snapshot path first and answers text errors.
commands::Command vault_row(std::string_view name, std::vector<ArgSpec> args,
                            std::function<Outcome(const CommandArgs&)> body) {
  // Inserted at the front so that snapshotPath comes before the row's own arguments; save_secret,
  // for example, reads snapshotPath, client, vault, recordPath, secret.
  args.insert(args.begin(), kPath);
  return {.name = name,
          .plugin = "vault",
          .args = std::move(args),
          .error = commands::ErrorForm::Text,
          .body = [body = std::move(body)](const CommandArgs& a) {
            try {
              return body(a);
            } catch (const std::bad_alloc&) {
              // Guarded memory is locked memory; its limit is far below ordinary memory.
              return Outcome::error("Out of protected memory for the vault");
            }
          }};
}

}  // namespace

std::vector<commands::Command> vault_plugin_commands(SecretStore& store) {
  // Captured by every lambda below, so every row works on the same store.
  SecretStore* s = &store;
  // Returns a reference into the arguments, valid only while the call's CommandArgs lives.
  auto path = [](const CommandArgs& a) -> const std::string& { return a.text("snapshotPath"); };
  return {
      vault_row(
          "create_client", {kClient},
          [s, path](const CommandArgs& a) { return reply(s->create_client(path(a), a.text("client"))); }),
      vault_row("destroy", {}, [s, path](const CommandArgs& a) { return reply(s->destroy(path(a))); }),
      vault_row("execute_procedure", {},
                [](const CommandArgs&) { return Outcome::error("Vault procedures are not supported"); }),
      vault_row("get_store_record", {kClient, kKey},
                [s, path](const CommandArgs& a) {
                  auto record = s->get_record(path(a), a.text("client"), a.text("key"));
                  if (!record) return Outcome::error(record.error());
                  // Three answers: the store's error, null when no record exists under client and
                  // key, or the record's bytes as an array.
                  if (!record->has_value()) return Outcome::ok(nullptr);
                  Outcome out = Outcome::ok(byte_array(**record));
                  // The plaintext is copied into the JSON answer first; then the buffer the store
                  // returned is zeroed before it is released.
                  sodium_memzero((*record)->data(), (*record)->size());
                  return out;
                }),
      vault_row(
          "initialize", {{"password", VaultSecretText}},
          [s, path](const CommandArgs& a) { return reply(s->initialize(path(a), a.secret("password"))); }),
      vault_row("load_client", {kClient},
                [s, path](const CommandArgs& a) { return reply(s->load_client(path(a), a.text("client"))); }),
      vault_row("remove_store_record", {kClient, kKey},
                [s, path](const CommandArgs& a) {
                  return reply(s->remove_record(path(a), a.text("client"), a.text("key")));
                }),
      vault_row("save", {}, [s, path](const CommandArgs& a) { return reply(s->save(path(a))); }),
      vault_row("save_secret",
                {kClient, {"vault", VaultName}, {"recordPath", VaultName}, {"secret", VaultSecretBytes}},
                [s, path](const CommandArgs& a) {
                  return reply(s->save_secret(path(a), a.text("client"), a.text("vault"),
                                              a.text("recordPath"), a.secret("secret")));
                }),
      vault_row("save_store_record", {kClient, kKey, {"value", VaultSecretBytes}},
                [s, path](const CommandArgs& a) {
                  return reply(s->save_record(path(a), a.text("client"), a.text("key"), a.secret("value")));
                }),
  };
}

}  // namespace quorvel::vault_key
