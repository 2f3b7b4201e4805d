// Kept apart from the bodies so that their tests link without the dispatcher.
#include "commands/transcribe.h"
#include "commands/dispatcher.h"

namespace quorvel::commands {

void register_transcribe_commands(Dispatcher& dispatcher, TranscribeDeps deps) {
  for (auto& [name, body] : transcribe_command_bodies(std::move(deps))) dispatcher.set_body(name, std::move(body));
}

}  // namespace quorvel::commands
