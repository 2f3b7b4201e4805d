// The table of the page's 57 commands, as data: each command's name, whether it
// runs on the calling thread or as a task, the values injected by the core, the
// keys it reads from the payload in decoding order with their kinds, and the
// form of its replies. Fixed at build time; the dispatcher (commands/dispatcher.h)
// reads it and nothing changes it at run time. Safe to read from any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace quorvel::commands {

enum class Shape { Sync, Async };

// What a payload key must hold (see commands/arg_readers.h for the exact rules).
enum class ArgKind {
  Text,       // a JSON string
  OptText,    // a JSON string, null or absent
  Sources,    // an array of "microphone" / "system"
  U32,        // an integer from 0 to 4294967295
  Bytes,      // an array of integers from 0 to 255
  Retention,  // "keep_until_deleted" | "days_30" | "after_upload_and_transcription"
  Request,    // an EnqueueRequest object (or its positional array form)
  Channel,    // a progress channel reference the page created for this call
};

// How a failing body answers: a plain display text, or a {code, message}
// object (the private-mode commands). None: the body itself never fails
// (argument and state errors still can).
enum class ErrorForm { None, Text, Object };

// How a successful body answers: JSON text, or raw bytes (read_recording_file).
enum class SuccessForm { Json, Bytes };

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
};

struct CommandSpec {
  std::string_view name;
  Shape shape;
  bool injects_app;    // decoded first
  bool injects_queue;  // decoded after `app`, before the page's keys
  std::span<const ArgSpec> args;  // the page's keys, in decoding order
  SuccessForm success;
  ErrorForm error;
};

// All 57 commands, in the order the page's areas list them (recording,
// library, upload queue, private transcription, shell services).
std::span<const CommandSpec> command_table();

// The command with exactly this name (byte for byte, case-sensitive), or null.
const CommandSpec* find_command(std::string_view name);

// The position of a command in command_table(), or command_table().size().
std::size_t command_index(std::string_view name);

std::string_view arg_kind_name(ArgKind kind);

}  // namespace quorvel::commands
