// Chunk files of a recording's recovery data: "chunk_{session}_{unix ms}.bin",
// raw little-endian f32 interleaved stereo at 48 kHz, no header. A session's
// recording is its chunks concatenated in ascending order of that number.
// Also the listing and deletion of a session's recovery files (chunks and the
// session file). Free functions over a folder; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/audio/audio_error.h"
#include "platform/crash_reporter.h"

namespace quorvel::audio {

std::string chunk_file_name(std::string_view session_id, std::int64_t unix_ms);
std::string session_file_name(std::string_view session_id);       // "session_{}.json"
std::string session_temp_file_name(std::string_view session_id);  // ".session_{}.json.tmp"

// A chunk number: optional '+' or '-', at least one digit, nothing else, in
// the signed 64-bit range.
std::optional<std::int64_t> parse_chunk_number(std::string_view text);

// A chunk file's name taken apart: "chunk_{session}_{number}.bin", split at
// the last '_'; the session is not empty and the number follows the rule of
// parse_chunk_number. Nothing for any other name.
struct ChunkFileName {
  std::string_view session_id;
  std::int64_t number = 0;
};
std::optional<ChunkFileName> parse_chunk_file_name(std::string_view name);

// File names of a folder's readable entries (invalid UTF-8 replaced), in
// listing order; the error is the system's text when the folder cannot be listed.
Result<std::vector<std::string>, std::string> list_dir_names(const std::filesystem::path& folder);

// Writes one chunk under its final name in one write, synced to disk. Never
// replaces an existing file: `*exists` tells the caller to pick another name.
Status<std::string> write_chunk_file(const std::filesystem::path& path, std::span<const float> samples,
                                     bool* exists = nullptr);

// The session's chunk paths in recording order (Unknown when the folder
// cannot be listed).
Result<std::vector<std::filesystem::path>, AudioError> list_session_chunks(
    const std::filesystem::path& folder, std::string_view session_id);

// Removes every "chunk_{id}_*" file and "session_{id}.json"; the temporary
// session file and other sessions stay. Goes on past failures and reports them.
Status<AudioError> delete_session_files(const std::filesystem::path& folder, std::string_view session_id);

// The same; a failure is only logged and reported, never returned.
void cleanup_session_files(const std::filesystem::path& folder, std::string_view session_id,
                           std::string_view reason, CrashReporter& reporter);

}  // namespace quorvel::audio
