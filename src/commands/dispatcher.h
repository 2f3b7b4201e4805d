// The command dispatcher: selects one of the 57 commands by name, decodes its
// arguments in table order, runs its body (synchronous commands on the calling
// thread, asynchronous ones as a task on the runtime) and sends exactly one
// reply. The shell hands it every call that passed the shell's own checks
// (main window, own origin); an unknown name is left to the shell, which
// answers "Command {} not found".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/command.h"
#include "base/json.h"
#include "base/result.h"

namespace quorvel {
class App;

namespace commands {

// How one call is answered; used exactly once. Implemented by the shell's
// bridge (and by tests).
class ReplyHandle {
 public:
  virtual ~ReplyHandle() = default;
  virtual void ok_json(std::string json_text) = 0;        // compact JSON text of the result
  virtual void ok_bytes(std::vector<std::uint8_t> data) = 0;  // raw bytes (read_recording_file)
  virtual void error(const Json& value) = 0;              // a JSON string or a {code, message} object
};

using Payload = std::variant<Json, std::vector<std::uint8_t>>;  // JSON arguments or a byte body

// Turns the page's channel reference into a sender, or the shell's error text.
using ChannelResolver = std::function<Result<std::shared_ptr<ChannelSender>>(const Json& reference)>;

struct Call {
  std::string command;
  Payload payload = Json::object();
  std::unique_ptr<ReplyHandle> reply;
  ChannelResolver resolve_channel;
  std::string window_label;  // the calling window (the shell has already refused other windows)
  std::string origin;        // the calling document's origin
};

class Dispatcher {
 public:
  explicit Dispatcher(App& app);
  ~Dispatcher();

  // True for every name of the table (the call is then consumed and answered
  // exactly once, now or from a task); false for any other name, with `call`
  // left untouched.
  bool invoke(Call& call);

  // Installs a command's body, replacing the placeholder that answers
  // "not available in this build: {command}". Call before the first invoke.
  void set_body(std::string_view command, CommandBody body);

  // True when a subsystem installed the command's body (false for the
  // placeholder and for names outside the table).
  bool has_body(std::string_view command) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace commands
}  // namespace quorvel
