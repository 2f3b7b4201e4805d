/*
 * Runs the transcription worker side of the process. It reads the arguments after the worker
 * switch, then writes one JSON line per message to the output stream. With no engine in this
 * build, a valid call writes an "unavailable" error and a bad call writes an "engine" error, each
 * with its own exit code.
 */
#include "transcribe/worker.h"

#include <algorithm>
#include <limits>
#include <string>

#include "transcribe/private_mode_error.h"

namespace quorvel::transcribe {
namespace {

// The upper bound for the speaker count after clamping.
constexpr std::uint32_t kMaxSpeakers = 10;

// Unsigned 32-bit decimal: digits only after at most one leading "+".
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  // "+12" gives 12. A lone "+", a "-1" or an empty string gives none.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // The check runs after each digit, so the 64-bit value never overflows. For example,
    // "4294967296" fails on its last digit.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::size_t> find_worker_flag(const std::vector<std::string>& args) {
  // Only the first occurrence of the switch is used.
  auto it = std::find(args.begin(), args.end(), kWorkerFlag);
  if (it == args.end()) return std::nullopt;
  return static_cast<std::size_t>(it - args.begin());
}

Result<WorkerArgs> parse_worker_args(const std::vector<std::string>& args) {
  // Without the switch there is nothing to read behind it.
  std::size_t i = args.size();
  // Arguments before the switch are ignored. Without the switch the loop never runs, and the
  // result is "--audio is required".
  if (auto flag = find_worker_flag(args)) i = *flag + 1;

  std::optional<std::string> audio;
  std::optional<std::string> locale;
  std::uint32_t speakers = 1;
  while (i < args.size()) {
    const std::string& flag = args[i++];
    // Flags come in pairs, so a flag that ends the list has no value and is refused.
    if (i >= args.size()) return Err(flag + " needs a value");
    const std::string& value = args[i++];
    if (flag == "--audio") {
      // A repeated flag keeps its last value.
      audio = value;
    } else if (flag == "--locale") {
      locale = value;
    } else if (flag == "--speakers") {
      auto parsed = parse_u32(value);
      if (!parsed) return Err("bad --speakers " + value);
      speakers = *parsed;
    } else {
      return Err("unknown flag " + flag);
    }
  }
  if (!audio) return Err(std::string("--audio is required"));
  // The speaker count is clamped, so 0 becomes 1 and 25 becomes 10.
  return WorkerArgs{std::move(*audio), std::move(locale),
                    std::clamp<std::uint32_t>(speakers, 1, kMaxSpeakers)};
}

Json worker_message_json(const WorkerMessage& message) {
  Json json = Json::object();
  // The variant holds one of three types, and the last branch handles WorkerError.
  if (const auto* progress = std::get_if<WorkerProgress>(&message)) {
    json["type"] = "progress";
    json["stage"] = progress->stage;
    json["fraction"] = float_json(progress->fraction);
  } else if (const auto* done = std::get_if<WorkerDone>(&message)) {
    json["type"] = "done";
    json["transcript"] = to_json(done->transcript);
  } else {
    const auto& error = std::get<WorkerError>(message);
    json["type"] = "error";
    json["code"] = error.code;
    json["message"] = error.message;
  }
  return json;
}

void write_worker_message(const WorkerMessage& message, std::FILE* out) {
  // Bytes that are not UTF-8 (an argument repeated in an error) become U+FFFD,
  // so the one line is always written.
  std::string line = worker_message_json(message).dump(-1, ' ', false, Json::error_handler_t::replace);
  // The newline ends the record, giving one JSON object per line.
  line.push_back('\n');
  ::flockfile(out);
  // The stream lock around write and flush keeps lines from other threads from interleaving.
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
  ::funlockfile(out);
}

int transcribe_worker_main(const std::vector<std::string>& args, std::FILE* out) {
  auto parsed = parse_worker_args(args);
  if (!parsed) {
    // Argument errors go out under the code "engine", with the parser's text as the message.
    write_worker_message(WorkerError{"engine", parsed.error()}, out);
    return kWorkerExitBadArgs;
  }
  // No on-device engine in this build: every readable job is "unavailable".
  const PrivateModeError unavailable = PrivateModeError::unavailable();
  write_worker_message(WorkerError{std::string(unavailable.code()), unavailable.message()}, out);
  return kWorkerExitUnavailable;
}

int transcribe_worker_main(const std::vector<std::string>& args) {
  // The plain entry point writes to stdout.
  return transcribe_worker_main(args, stdout);
}

}  // namespace quorvel::transcribe
