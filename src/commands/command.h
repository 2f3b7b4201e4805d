// One command of the registry, and what its body sees: the row (name, how it
// runs, the keys it reads, the form of its replies, its body), the decoded
// arguments, and the outcome a body returns.
//
// Each area writes its rows beside their bodies (e.g. commands/library.cpp);
// commands/registry.h gathers the page's rows and the dispatcher
// (commands/dispatcher.h) runs them. Bodies never see raw payloads and never
// answer the call themselves: the dispatcher decodes the row's keys first and
// sends exactly one reply.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"
#include "platform/shell.h"

namespace quorvel {
class App;
namespace upload {
class UploadQueue;
}
namespace store {
class Store;
}

namespace commands {

// Sync: runs on the calling thread (the UI thread); Async: a task on the runtime.
enum class Shape { Sync, Async };

// What a payload key must hold (commands/arg_readers.h has the exact rules and
// the error texts of each kind).
enum class ArgKind {
  Text,       // a JSON string
  OptText,    // a JSON string, null or absent
  Sources,    // an array of "microphone" / "system"
  U32,        // an integer from 0 to 4294967295
  Bytes,      // an array of integers from 0 to 255
  Retention,  // "keep_until_deleted" | "days_30" | "after_upload_and_transcription"
  Request,    // an EnqueueRequest object (or its positional array form)
  Channel,    // a progress channel reference the page created for this call
  // The shell's plugin calls, with the wording those have always answered.
  PluginText,      // a JSON string
  PluginExitCode,  // an integer; anything else (or nothing) reads as 0
  // The secret store's calls ("plugin:vault|..."): null counts as absent.
  VaultText,         // a JSON string
  VaultName,         // a JSON string, or an array of bytes holding the name
  VaultBytes,        // an array of integers from 0 to 255
  VaultSecretText,   // a JSON string, handed over as bytes wiped after the call
  VaultSecretBytes,  // an array of bytes, wiped after the call
};

// How a failing body answers: a plain display text, or a {code, message}
// object (the private-mode commands). None: the body itself never fails
// (argument and state errors still can).
enum class ErrorForm { None, Text, Object };

// How a successful body answers: JSON text, or raw bytes (read_recording_file).
enum class SuccessForm { Json, Bytes };

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
};

// Bytes that are wiped when the call's arguments go away (passwords, secrets).
class SecretBytes {
 public:
  explicit SecretBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  SecretBytes(SecretBytes&&) noexcept = default;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes();
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// One decoded argument value, by the kind its row gives the key.
using ArgValue = std::variant<std::string,                     // text kinds, retention word, vault name
                              std::optional<std::string>,      // text?
                              std::vector<std::string>,        // sources ("microphone" | "system")
                              std::uint32_t,                   // u32
                              std::vector<std::uint8_t>,       // bytes kinds
                              Json,                            // request object (fields checked)
                              std::shared_ptr<ChannelSender>,  // channel
                              std::int64_t,                    // exit code
                              std::shared_ptr<SecretBytes>>;   // vault secrets

// The arguments of one call, already checked. Accessors assume the row
// declares the key with that kind; asking for anything else is a programming
// error (the call then fails with the dispatcher's internal-error text).
class CommandArgs {
 public:
  // `store` is the local database that comes with `queue` (null without one).
  CommandArgs(std::string command, App* app, std::shared_ptr<upload::UploadQueue> queue,
              std::shared_ptr<store::Store> store = nullptr)
      : command_(std::move(command)), app_(app), queue_(std::move(queue)), store_(std::move(store)) {}

  const std::string& command() const { return command_; }
  // Injected values; present exactly when the row injects them.
  App& app() const { return *app_; }
  const std::shared_ptr<upload::UploadQueue>& queue() const { return queue_; }
  const std::shared_ptr<store::Store>& store() const { return store_; }

  const std::string& text(std::string_view key) const { return get<std::string>(key); }
  const std::optional<std::string>& optional_text(std::string_view key) const {
    return get<std::optional<std::string>>(key);
  }
  const std::vector<std::string>& sources(std::string_view key) const {
    return get<std::vector<std::string>>(key);
  }
  std::uint32_t u32(std::string_view key) const { return get<std::uint32_t>(key); }
  const std::vector<std::uint8_t>& bytes(std::string_view key) const {
    return get<std::vector<std::uint8_t>>(key);
  }
  const std::string& retention(std::string_view key) const { return get<std::string>(key); }
  const Json& request(std::string_view key) const { return get<Json>(key); }
  const std::shared_ptr<ChannelSender>& channel(std::string_view key) const {
    return get<std::shared_ptr<ChannelSender>>(key);
  }
  std::int64_t exit_code(std::string_view key) const { return get<std::int64_t>(key); }
  const std::vector<std::uint8_t>& secret(std::string_view key) const {
    return get<std::shared_ptr<SecretBytes>>(key)->bytes();
  }

  void set(std::string key, ArgValue value) { values_.insert_or_assign(std::move(key), std::move(value)); }

 private:
  template <class T>
  const T& get(std::string_view key) const {
    return std::get<T>(values_.find(key)->second);
  }

  std::string command_;
  App* app_;
  std::shared_ptr<upload::UploadQueue> queue_;
  std::shared_ptr<store::Store> store_;
  std::map<std::string, ArgValue, std::less<>> values_;
};

// What a body hands back: a JSON success, raw bytes (read_recording_file), or
// an error value (a JSON string with the display text, or a {code, message}
// object for the private-mode commands).
struct Outcome {
  enum class Kind { Json, Bytes, Error };
  Kind kind = Kind::Json;
  Json json;                        // Json: the result; Error: the error value
  std::vector<std::uint8_t> bytes;  // Bytes only

  static Outcome ok(Json result = nullptr) { return {Kind::Json, std::move(result), {}}; }
  static Outcome raw(std::vector<std::uint8_t> data) { return {Kind::Bytes, nullptr, std::move(data)}; }
  static Outcome error(std::string display_text) { return {Kind::Error, Json(std::move(display_text)), {}}; }
  static Outcome error_value(Json value) { return {Kind::Error, std::move(value), {}}; }
};

// A body that answers before it returns.
using CommandBody = std::function<Outcome(const CommandArgs&)>;
// A body that answers later, once, from any thread (the updater's downloads).
using Answer = std::function<void(Outcome)>;
using LaterBody = std::function<void(const CommandArgs&, Answer answer)>;

// One row of the registry, written with designated initializers beside its
// body. The page's commands are called by `name`; a plugin call by the key
// "plugin:{plugin}|{name}", which is also the key the permission table grants,
// and its JSON text never fails on text that is not UTF-8 (it is replaced).
struct Command {
  std::string_view name;
  std::string_view plugin = {};  // empty: one of the page's commands
  Shape shape = Shape::Sync;
  bool injects_app = false;        // decoded first
  bool injects_queue = false;      // decoded after `app`, before the page's keys
  std::vector<ArgSpec> args = {};  // the page's keys, in decoding order
  SuccessForm success = SuccessForm::Json;
  ErrorForm error = ErrorForm::None;
  std::variant<CommandBody, LaterBody> body;

  // The name the call uses: `name`, or "plugin:{plugin}|{name}".
  std::string key() const;
};

}  // namespace commands
}  // namespace quorvel
