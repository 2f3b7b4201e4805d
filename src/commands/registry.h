// The registry of the page's commands: every area's rows (recording, library,
// upload queue, private transcription, sign-in and shell services) in the
// order the page's areas list them. The product builds the dispatcher from
// these rows and the shell's plugin rows; tools/commands_gen writes the page's
// contract from them. Adding a command: one row beside its body in its area's
// file; nothing else lists it.
#pragma once

#include <vector>

#include "commands/auth.h"
#include "commands/command.h"
#include "commands/library.h"
#include "commands/recording.h"
#include "commands/transcribe.h"

namespace quorvel::commands {

// What the areas' bodies work with; defaults are the product's.
struct AreaDeps {
  RecordingCommandContext recording;
  LibraryCommandDeps library;
  TranscribeDeps transcribe;
  AuthCommandDeps auth;
};

std::vector<Command> page_commands(AreaDeps deps = {});

}  // namespace quorvel::commands
