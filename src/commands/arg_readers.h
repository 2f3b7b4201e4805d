// Argument readers of the command layer: turn one key of a call's payload into
// the typed value its kind promises (commands/command.h), or into the error
// text the caller receives. Pure functions; callable from any thread.
//
// The page's kinds answer "invalid args `{key}` for command `{command}`: {reason}".
// The reason never repeats the value that was sent (values can be tokens): it
// names the JSON type met, the range or the words expected. The plugin kinds
// keep the shorter texts their callers have always received: "invalid args
// `{key}` for command `{command}`: expected a string" (shell plugins) and, for
// the secret store, "command {command} missing required key {key}" or
// "invalid args for command `{command}`: expected an object".
#pragma once

#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "commands/command.h"
#include "commands/dispatcher.h"

namespace quorvel::commands {

// Reads `spec.key` from the payload by `spec.kind`. The error is the complete
// reply text. `resolve_channel` is consulted for channel kinds only; when it is
// empty, a channel argument cannot be read.
Result<ArgValue> read_argument(std::string_view command, const ArgSpec& spec, const Payload& payload,
                               const ChannelResolver& resolve_channel);

// "invalid args `{key}` for command `{command}`: {reason}"
std::string argument_error(std::string_view key, std::string_view command, std::string_view reason);

// The refusal of a command whose managed state was never registered.
std::string state_error(std::string_view field, std::string_view command);

// Decodes an EnqueueRequest (object or positional array) into a JSON object
// with the eight keys meetingId, projectId, userId, filePath, fileName,
// mimeType, authToken, displayName (the optional two null when absent). The
// error is the reader's reason ("invalid type: ...", "missing field `...`",
// "invalid length ...").
Result<Json> decode_enqueue_request(const Json& value);

// A short description of a JSON value's type that carries none of its content:
// "null", "a boolean", "an integer", "a floating-point number", "a string",
// "a sequence", "a map".
std::string_view describe_json_type(const Json& value);

// The kind as the page's contract writes it ("text", "text?", "u32", ...).
std::string_view arg_kind_name(ArgKind kind);

}  // namespace quorvel::commands
