// The command dispatcher: holds the registry's rows (commands/registry.h for
// the page's, the shell's plugin rows beside them), selects one by the name a
// call uses, decodes its arguments in row order, runs its body (synchronous
// rows on the calling thread, asynchronous ones as a task on the runtime) and
// sends exactly one reply. The shell hands it every call that passed the
// shell's own checks (main window, own origin); an unknown name is left to the
// shell, which answers "Command {} not found".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "commands/command.h"

namespace quorvel {
class App;

namespace commands {

// How one call is answered. Implemented by the shell's bridge (and by tests);
// the dispatcher calls exactly one of these once.
class ReplyHandle {
 public:
  virtual ~ReplyHandle() = default;
  virtual void ok_json(std::string json_text) = 0;            // compact JSON text of the result
  virtual void ok_bytes(std::vector<std::uint8_t> data) = 0;  // raw bytes (read_recording_file)
  virtual void error(const Json& value) = 0;                  // a JSON string or a {code, message} object
};

using Payload = std::variant<Json, std::vector<std::uint8_t>>;  // JSON arguments or a byte body

// Turns the page's channel reference into a sender, or the shell's error text.
using ChannelResolver = std::function<Result<std::shared_ptr<ChannelSender>>(const Json& reference)>;

// Whether the calling window may use a plugin row's key ("plugin:updater|check").
using PermissionCheck = std::function<bool(std::string_view key)>;

struct Call {
  std::string command;
  Payload payload = Json::object();
  std::unique_ptr<ReplyHandle> reply;
  ChannelResolver resolve_channel;
  PermissionCheck permitted;  // unset: every plugin row is refused
  std::string window_label;   // the calling window (the shell has already refused other windows)
  std::string origin;         // the calling document's origin
};

class Dispatcher {
 public:
  // Takes the rows it serves for its whole life. A row without a body, or two
  // rows with one key, is a build fault: std::invalid_argument.
  Dispatcher(App& app, std::vector<Command> rows);
  ~Dispatcher();

  // True for every key of the rows (the call is then consumed and answered
  // exactly once, now or from a task); false for any other name, with `call`
  // left untouched. A plugin row the calling window is not granted answers
  // "Command {key} not allowed by ACL".
  bool invoke(Call& call);

  // The rows, in the order they were given.
  std::span<const Command> rows() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace commands
}  // namespace quorvel
