// The upload commands' bodies (enqueue, retry, cancel, stats, entries, the
// two token commands, the minutes' idempotency pair), installed into the
// dispatcher by register_upload_commands. All nine are synchronous: they run
// on the dispatching thread with the `queue` state the dispatcher supplies.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "commands/command.h"

namespace quorvel::commands {

class Dispatcher;

// Every upload command name with its body.
std::vector<std::pair<std::string_view, CommandBody>> upload_command_bodies();

// Installs the bodies above with Dispatcher::set_body.
void register_upload_commands(Dispatcher& dispatcher);

}  // namespace quorvel::commands
