// The bodies of the recording commands (and get_capture_error), installed
// into the dispatcher by register_recording_commands. Operations take the
// engine lock exclusively for the whole engine operation; queries take it
// shared when it is free and otherwise answer from the state the engine last
// published, so the UI thread never waits for a stop that is encoding.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "audio/engine_handle.h"
#include "audio/warnings.h"
#include "commands/command.h"
#include "commands/dispatcher.h"

namespace quorvel::commands {

struct RecordingCommandContext {
  // The engine the commands drive; null: the process-wide one (created on first use).
  std::shared_ptr<audio::EngineHandle> engine;
  // The warnings queue of get_capture_error; null: the process-wide one.
  audio::AudioWarnings* warnings = nullptr;
};

// Every body by command name (23: the 22 recording commands and get_capture_error).
std::map<std::string, CommandBody> recording_command_bodies(RecordingCommandContext context = {});

// Installs them with Dispatcher::set_body.
void register_recording_commands(Dispatcher& dispatcher, RecordingCommandContext context = {});

}  // namespace quorvel::commands
