// The rows and bodies of the recording commands (and get_capture_error).
// Operations take the engine lock exclusively for the whole engine operation;
// queries take it shared when it is free and otherwise answer from the state
// the engine last published, so the UI thread never waits for a stop that is encoding.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "audio/engine_handle.h"
#include "audio/warnings.h"
#include "commands/command.h"

namespace quorvel::commands {

struct RecordingCommandContext {
  // The engine the commands drive, asked for at each call (the application's
  // is made at its first use). The composition root always sets it; rows
  // without it (the contract generator's, tests that replace the bodies) end
  // the process when a recording body runs.
  std::function<std::shared_ptr<audio::EngineHandle>()> engine;
  // The warnings queue of get_capture_error; null: the process-wide one.
  audio::AudioWarnings* warnings = nullptr;
};

// The rows of the recording commands and get_capture_error, in the page's order.
std::vector<Command> recording_commands(RecordingCommandContext context = {});

}  // namespace quorvel::commands
