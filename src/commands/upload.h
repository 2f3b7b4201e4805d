// The upload commands' rows and bodies (enqueue, retry, cancel, stats,
// entries, the two token commands, the minutes' idempotency pair). All nine
// are synchronous: they run on the dispatching thread with the `queue` state
// the dispatcher supplies.
#pragma once

#include <vector>

#include "commands/command.h"

namespace quorvel::commands {

// The nine rows, in the page's order.
std::vector<Command> upload_commands();

}  // namespace quorvel::commands
