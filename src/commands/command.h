// What a command body sees: its decoded arguments and the outcome it returns.
//
// The dispatcher (commands/dispatcher.h) owns the table of the 57 commands, decodes
// each call's arguments in table order before a body runs, and sends exactly
// one reply from the body's Outcome. Bodies never see raw payloads and never
// reply themselves. Each subsystem registers its bodies from its own module
// (e.g. commands::register_recording_commands(dispatcher, ...)).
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

// One decoded argument value, by the kind the command table gives its key.
using ArgValue = std::variant<std::string,                     // text, retention word
                              std::optional<std::string>,      // text?
                              std::vector<std::string>,        // sources ("microphone" | "system")
                              std::uint32_t,                   // u32
                              std::vector<std::uint8_t>,       // bytes
                              Json,                            // request object (fields checked)
                              std::shared_ptr<ChannelSender>>; // channel

// The arguments of one call, already checked. Accessors assume the table
// declares the key with that kind; asking for anything else is a programming
// error (asserts in debug builds).
class CommandArgs {
 public:
  // `store` is the local database that comes with `queue` (null without one).
  CommandArgs(std::string command, App* app, std::shared_ptr<upload::UploadQueue> queue,
              std::shared_ptr<store::Store> store = nullptr)
      : command_(std::move(command)), app_(app), queue_(std::move(queue)), store_(std::move(store)) {}

  const std::string& command() const { return command_; }
  // Injected values; present exactly when the table injects them.
  App& app() const { return *app_; }
  const std::shared_ptr<upload::UploadQueue>& queue() const { return queue_; }
  const std::shared_ptr<store::Store>& store() const { return store_; }

  const std::string& text(std::string_view key) const { return get<std::string>(key); }
  const std::optional<std::string>& optional_text(std::string_view key) const {
    return get<std::optional<std::string>>(key);
  }
  const std::vector<std::string>& sources(std::string_view key) const { return get<std::vector<std::string>>(key); }
  std::uint32_t u32(std::string_view key) const { return get<std::uint32_t>(key); }
  const std::vector<std::uint8_t>& bytes(std::string_view key) const { return get<std::vector<std::uint8_t>>(key); }
  const std::string& retention(std::string_view key) const { return get<std::string>(key); }
  const Json& request(std::string_view key) const { return get<Json>(key); }
  const std::shared_ptr<ChannelSender>& channel(std::string_view key) const {
    return get<std::shared_ptr<ChannelSender>>(key);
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

using CommandBody = std::function<Outcome(const CommandArgs&)>;

}  // namespace commands
}  // namespace quorvel
