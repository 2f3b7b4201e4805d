// The rows and bodies of the recording commands (and get_capture_error).
// Operations take the engine lock exclusively for the whole engine operation;
// queries take it shared when it is free and otherwise answer from the state
// the engine last published, so the UI thread never waits for a stop that is encoding.
#pragma once

#include <memory>
#include <vector>

#include "audio/engine_handle.h"
#include "audio/warnings.h"
#include "commands/command.h"

namespace quorvel::commands {

struct RecordingCommandContext {
  // The engine the commands drive; null: the process-wide one (created on first use).
  std::shared_ptr<audio::EngineHandle> engine;
  // The warnings queue of get_capture_error; null: the process-wide one.
  audio::AudioWarnings* warnings = nullptr;
};

// The rows of the recording commands and get_capture_error, in the page's order.
std::vector<Command> recording_commands(RecordingCommandContext context = {});

}  // namespace quorvel::commands
