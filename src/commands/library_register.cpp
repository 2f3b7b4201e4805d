// Installs the library's bodies into the dispatcher (kept apart from the
// bodies so they can be linked and tested without the dispatcher).
#include "commands/library.h"
#include "lib/dispatcher.h"

namespace quorvel::commands {

void register_library_commands(Dispatcher& dispatcher, LibraryCommandDeps deps) {
  for (auto& [name, body] : library_command_bodies(std::move(deps))) dispatcher.set_body(name, std::move(body));
}

}  // namespace quorvel::commands
