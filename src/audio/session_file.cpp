/*
 * Turns session metadata into compact JSON, writes it by atomic replacement and reads such files
 * back leniently. write_session_file serializes outside any lock, then under one process-wide
 * mutex recreates the folder and replaces the file through its temporary name. Parsing keeps each
 * well-typed field it finds and leaves the rest at their defaults.
 */
#include "audio/session_file.h"

#include <mutex>

#include "audio/chunk_files.h"
#include "audio/durable_file.h"
#include "base/json.h"

namespace quorvel::audio {

std::string serialize_session_file(const SessionFile& file) {
  Json j = Json::object();
  j["duration"] = file.duration;
  // An absent project is written as an explicit null, so the key is present in every file.
  j["projectId"] = file.project_id ? Json(*file.project_id) : Json(nullptr);
  j["savedAt"] = file.saved_at;
  j["sessionId"] = file.session_id;
  // The output is compact and non-ASCII is left as it is; invalid UTF-8 in a field becomes U+FFFD
  // instead of throwing.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Status<AudioError> write_session_file(const std::filesystem::path& folder, std::string_view session_id,
                                      const std::optional<std::string>& project_id, std::uint32_t duration,
                                      std::int64_t saved_at) {
  // The engine worker and save_chunk both rewrite the file: one at a time.
  static std::mutex writers;
  std::string text;
  try {
    text = serialize_session_file({duration, project_id, saved_at, std::string(session_id)});
  } catch (const std::exception& e) {
    return Err(AudioError::recording_failed(std::string("serialize session metadata: ") + e.what()));
  }
  // The folder check and the file replacement both happen under the lock, so a concurrent writer
  // cannot interleave between them.
  std::lock_guard guard(writers);
  // The folder may have been deleted meanwhile: made anew.
  if (auto made = create_folder(folder); !made) return Err(AudioError::recording_failed(made.error()));
  auto st = replace_file_atomically(folder / session_temp_file_name(session_id),
                                    folder / session_file_name(session_id), text);
  if (!st) return Err(AudioError::recording_failed(st.error()));
  return {};
}

std::optional<std::string_view> parse_session_file_name(std::string_view name) {
  constexpr std::string_view prefix = "session_", suffix = ".json";
  if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) {
    return std::nullopt;
  }
  // "session_ab.json" gives "ab"; "session_.json" gives an empty id.
  return name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
}

std::optional<ParsedSessionFile> parse_session_file(std::string_view text) {
  Json j = Json::parse(text, nullptr, false);
  // Invalid JSON yields a discarded value instead of an exception; a non-object or {} gives
  // nothing.
  if (j.is_discarded() || !j.is_object() || j.empty()) return std::nullopt;
  ParsedSessionFile out;
  if (auto it = j.find("sessionId"); it != j.end() && it->is_string()) {
    out.file.session_id = it->get<std::string>();
    out.has_session_id = true;
  }
  if (auto it = j.find("projectId"); it != j.end() && it->is_string())
    out.file.project_id = it->get<std::string>();
  if (auto it = j.find("savedAt"); it != j.end()) {
    // Signed values, which the parser produces for negatives, are taken as they are; unsigned ones
    // only up to INT64_MAX; floats and larger values leave 0.
    if (it->is_number_integer() && !it->is_number_unsigned())
      out.file.saved_at = it->get<std::int64_t>();
    else if (it->is_number_unsigned() && it->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
      out.file.saved_at = static_cast<std::int64_t>(it->get<std::uint64_t>());
  }
  if (auto it = j.find("duration"); it != j.end() && it->is_number_unsigned()) {
    // Only the low 32 bits are kept, so 4294967297 reads as 1; negative and float durations leave
    // 0.
    out.file.duration = static_cast<std::uint32_t>(it->get<std::uint64_t>() & 0xFFFFFFFFu);
  }
  return out;
}

}  // namespace quorvel::audio
