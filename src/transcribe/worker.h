// The transcription worker: the same executable started with
// "--transcribe-worker". Reads its flags, writes exactly one protocol line
// (one JSON object) to standard output and returns the exit code. Needs no
// display and starts nothing of the application. Single-threaded; each line
// is written whole under the output stream's lock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "transcribe/transcript.h"

namespace quorvel::transcribe {

inline constexpr std::string_view kWorkerFlag = "--transcribe-worker";

// Exit codes: a readable command line is answered "unavailable" (1), an
// unreadable one "engine" (2).
inline constexpr int kWorkerExitUnavailable = 1;
inline constexpr int kWorkerExitBadArgs = 2;

// The job as read from the flags behind the switch.
struct WorkerArgs {
  std::string audio;                  // "--audio", required (may be empty)
  std::optional<std::string> locale;  // "--locale"
  std::uint32_t speakers = 1;         // "--speakers", clamped to 1..10

  bool operator==(const WorkerArgs&) const = default;
};

// Index of the first argument equal to "--transcribe-worker" (exact bytes),
// or none.
std::optional<std::size_t> find_worker_flag(const std::vector<std::string>& args);

// Reads the flag/value pairs behind the first switch, strictly by position;
// stops at the first problem with its text ("--audio is required",
// "{flag} needs a value", "bad --speakers {value}", "unknown flag {flag}").
Result<WorkerArgs> parse_worker_args(const std::vector<std::string>& args);

// One line of the worker's output, tagged by "type".
struct WorkerProgress {
  std::string stage;
  double fraction = 0.0;
};
struct WorkerDone {
  LocalTranscript transcript;
};
struct WorkerError {
  std::string code;
  std::string message;
};
using WorkerMessage = std::variant<WorkerProgress, WorkerDone, WorkerError>;

// {"type":"progress","stage","fraction"} | {"type":"done","transcript"} |
// {"type":"error","code","message"}
Json worker_message_json(const WorkerMessage& message);

// Writes the message as compact JSON and one line feed, then flushes, under
// the stream's lock. A write or flush failure is ignored.
void write_worker_message(const WorkerMessage& message, std::FILE* out = stdout);

// `args`: the whole command line, program path first.
int transcribe_worker_main(const std::vector<std::string>& args);
// The same, writing its line to `out` (tests).
int transcribe_worker_main(const std::vector<std::string>& args, std::FILE* out);

}  // namespace quorvel::transcribe
