// The library's command rows and bodies (recordings kept on this computer,
// retention, minutes, Downloads). Bodies run where the dispatcher runs them (the
// asynchronous ones as tasks, save_download on the UI thread) and reach the
// database through the store that comes with the call (CommandArgs::store).
#pragma once

#include <memory>
#include <vector>

#include "base/clock.h"
#include "commands/command.h"
#include "library/downloads.h"

namespace quorvel::commands {

struct LibraryCommandDeps {
  // "now" of registrations and the minutes' local date.
  std::shared_ptr<const WallClock> clock = system_wall_clock();
  // Where Downloads is.
  std::shared_ptr<const library::KnownFolders> folders = std::make_shared<library::XdgKnownFolders>();
};

// The twelve rows, in the page's order.
std::vector<Command> library_commands(LibraryCommandDeps deps = {});

// Setup's two start-up sweeps over the queue's store (nothing without one);
// their counts are dropped. UI thread, during setup.
void run_startup_retention_sweep(const std::shared_ptr<store::Store>& db);
void run_startup_orphan_sweep(const std::shared_ptr<store::Store>& db);

}  // namespace quorvel::commands
