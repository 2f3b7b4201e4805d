#include "commands/vault_plugin.h"

#include <sodium.h>

#include <algorithm>

namespace quorvel::vault_key {
namespace {

using commands::Outcome;

// A decoding failure, already in the dispatcher's wording.
struct ArgError {
  std::string text;
};

class Args {
 public:
  Args(std::string_view command, const Json& args) : command_(command), args_(args) {}

  Result<const Json*, ArgError> field(const char* key) const {
    if (!args_.is_object())
      return Err(ArgError{"invalid args for command `" + command_ + "`: expected an object"});
    auto it = args_.find(key);
    if (it == args_.end() || it->is_null()) {
      return Err(ArgError{"command " + command_ + " missing required key " + key});
    }
    return &*it;
  }

  Result<std::string, ArgError> text(const char* key) const {
    auto f = field(key);
    if (!f) return Err(f.error());
    if (!(*f)->is_string()) return Err(invalid(key, "expected a string"));
    return (*f)->get<std::string>();
  }

  // Raw bytes: an array of integers 0..255.
  Result<std::vector<std::uint8_t>, ArgError> bytes(const char* key) const {
    auto f = field(key);
    if (!f) return Err(f.error());
    if (!(*f)->is_array()) return Err(invalid(key, "expected an array of bytes"));
    std::vector<std::uint8_t> out;
    out.reserve((*f)->size());
    for (const Json& b : **f) {
      if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255) {
        return Err(invalid(key, "expected an array of bytes"));
      }
      out.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
    }
    return out;
  }

  // A name given as text or as its bytes.
  Result<std::string, ArgError> name(const char* key) const {
    auto f = field(key);
    if (!f) return Err(f.error());
    if ((*f)->is_string()) return (*f)->get<std::string>();
    auto raw = bytes(key);
    if (!raw) return Err(invalid(key, "expected a string or an array of bytes"));
    return std::string(raw->begin(), raw->end());
  }

 private:
  ArgError invalid(const char* key, const char* why) const {
    return ArgError{std::string("invalid args `") + key + "` for command `" + command_ + "`: " + why};
  }

  std::string command_;
  const Json& args_;
};

Outcome reply(const Status<>& done) { return done ? Outcome::ok() : Outcome::error(done.error()); }

Json byte_array(const std::vector<std::uint8_t>& bytes) {
  Json out = Json::array();
  for (std::uint8_t b : bytes) out.push_back(b);
  return out;
}

#define QV_ARG(var, expr) \
  auto var = (expr);      \
  if (!var) return Outcome::error(std::move(var).error().text)

}  // namespace

namespace {
Outcome run_vault_command(SecretStore& store, std::string_view command, const Json& json);
}

std::optional<Outcome> invoke_vault_plugin(SecretStore& store, std::string_view command, const Json& json) {
  if (std::find(kVaultPluginCommands.begin(), kVaultPluginCommands.end(), command) ==
      kVaultPluginCommands.end()) {
    return std::nullopt;
  }
  try {
    return run_vault_command(store, command, json);
  } catch (const std::bad_alloc&) {
    // Guarded memory is locked memory; its limit is far below ordinary memory.
    return Outcome::error("Out of protected memory for the vault");
  }
}

namespace {

Outcome run_vault_command(SecretStore& store, std::string_view command, const Json& json) {
  const Args args(command, json);
  QV_ARG(path, args.text("snapshotPath"));

  if (command == "initialize") {
    QV_ARG(password, args.text("password"));
    auto done =
        store.initialize(*path, {reinterpret_cast<const std::uint8_t*>(password->data()), password->size()});
    sodium_memzero(password->data(), password->size());
    return reply(done);
  }
  if (command == "destroy") return reply(store.destroy(*path));
  if (command == "save") return reply(store.save(*path));
  if (command == "execute_procedure") return Outcome::error("Vault procedures are not supported");

  QV_ARG(client, args.name("client"));
  if (command == "create_client") return reply(store.create_client(*path, *client));
  if (command == "load_client") return reply(store.load_client(*path, *client));
  if (command == "save_secret") {
    QV_ARG(vault, args.name("vault"));
    QV_ARG(record_path, args.name("recordPath"));
    QV_ARG(secret, args.bytes("secret"));
    auto done = store.save_secret(*path, *client, *vault, *record_path, *secret);
    sodium_memzero(secret->data(), secret->size());
    return reply(done);
  }

  QV_ARG(key, args.name("key"));
  if (command == "get_store_record") {
    auto record = store.get_record(*path, *client, *key);
    if (!record) return Outcome::error(record.error());
    if (!record->has_value()) return Outcome::ok(nullptr);
    Outcome out = Outcome::ok(byte_array(**record));
    sodium_memzero((*record)->data(), (*record)->size());
    return out;
  }
  if (command == "remove_store_record") return reply(store.remove_record(*path, *client, *key));
  // save_store_record
  QV_ARG(value, args.bytes("value"));
  auto done = store.save_record(*path, *client, *key, *value);
  sodium_memzero(value->data(), value->size());
  return reply(done);
}

}  // namespace
}  // namespace quorvel::vault_key
