// Writes that must survive a crash, as the audio code calls them: the file
// system seam's durable operations (the data reaches the disk, file and
// folder synced, before the call reports success) with the operating
// system's text as the error. Any thread; no locks of their own.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/os_error.h"
#include "base/result.h"

namespace quorvel::audio {

// Creates `path` (refusing an existing file), writes `data`, syncs file and
// folder. A failed write removes the partial file. EEXIST is reported as such.
Status<std::string> write_new_file(const std::filesystem::path& path, const void* data, std::size_t size,
                                   bool* already_exists = nullptr);

// Writes `data` to `temp` (created exclusively, never through a link: a file
// or link already there is removed first), syncs it, renames it over `target`
// and syncs the folder. On failure `temp` is removed.
Status<std::string> replace_file_atomically(const std::filesystem::path& temp,
                                            const std::filesystem::path& target, std::string_view data);

// Creates `folder` with its parents when it is missing (an existing one is
// left as it is); the error is the system's text.
Status<std::string> create_folder(const std::filesystem::path& folder);

// Reads a whole file; the error is the system's text.
Result<std::string, std::string> read_whole_file(const std::filesystem::path& path);

// Reads a whole file as little-endian f32 samples into the front of `buffer`
// (which only ever grows, so one buffer serves many files) and answers how
// many samples it holds; 1 to 3 trailing bytes are dropped. The error is the
// system's text.
Result<std::size_t, std::string> read_f32_file(const std::filesystem::path& path, std::vector<float>& buffer);

// An operating-system error as messages carry it (base/os_error.h).
using quorvel::os_error_text;

// UTF-8 helpers for file names, which are bytes on this platform.
bool is_valid_utf8(std::string_view text);
std::string to_utf8_lossy(std::string_view text);  // invalid bytes become U+FFFD

}  // namespace quorvel::audio
