// The session file "session_{id}.json": the small record beside a recording's
// chunks that says which session they belong to, its project, its active
// seconds and when it was written. Written compactly with four keys in a fixed
// order, replaced by rename; read leniently (older or hand-edited files).
// Writers in this process are serialized, so the temporary file is never shared.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/audio/audio_error.h"

namespace quorvel::audio {

struct SessionFile {
  std::uint32_t duration = 0;
  std::optional<std::string> project_id;
  std::int64_t saved_at = 0;  // Unix seconds (UTC)
  std::string session_id;
};

// {"duration":..,"projectId":..,"savedAt":..,"sessionId":..}
std::string serialize_session_file(const SessionFile& file);

// Writes the session file through its temporary name, creating the folder
// when it is missing; `saved_at` is the current Unix time in seconds.
// RecordingFailed with the system's text.
Status<AudioError> write_session_file(const std::filesystem::path& folder, std::string_view session_id,
                                      const std::optional<std::string>& project_id, std::uint32_t duration,
                                      std::int64_t saved_at);

// The lenient reader: nothing unless the text is a JSON object with at least
// one key and a string "sessionId"; "savedAt" and "duration" fall back to 0,
// "projectId" counts only as a string. `has_session_id` false: no string id.
struct ParsedSessionFile {
  SessionFile file;
  bool has_session_id = false;
};
std::optional<ParsedSessionFile> parse_session_file(std::string_view text);

// The text between "session_" and ".json" of a session file's name (it may
// be empty); nothing for any other name. Which session the file belongs to is
// the "sessionId" inside it.
std::optional<std::string_view> parse_session_file_name(std::string_view name);

}  // namespace quorvel::audio
