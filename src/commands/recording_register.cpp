// Kept apart from the bodies so that their tests link without the dispatcher.
#include "commands/recording.h"

namespace quorvel::commands {

void register_recording_commands(Dispatcher& dispatcher, RecordingCommandContext context) {
  for (auto& [name, body] : recording_command_bodies(std::move(context))) dispatcher.set_body(name, std::move(body));
}

}  // namespace quorvel::commands
