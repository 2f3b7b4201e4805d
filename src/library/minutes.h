// Meeting minutes kept as a Markdown file in the recordings folder, beside the
// recording. The note in `vault_notes` remembers the file last written and
// the BLAKE3 hash of its bytes: while the file still has that hash it is
// rewritten in place, once the user has edited it a dated file is written
// instead. Saves are serialized within the process. Any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/result.h"
#include "store/store.h"

namespace quorvel::library {

// BLAKE3-256 of `bytes` as 64 lowercase hexadecimal characters.
std::string blake3_hex(std::string_view bytes);

// The local date ("%Y-%m-%d", the system's time zone) of `t`.
std::string local_date_text(WallTime t);

// Writes the minutes of `meeting_id` into `folder` (canonical) under `stem`
// and returns the written path. Errors: the database's display text, "Could
// not save the minutes: {os}", and the create-new writer's texts.
Result<std::filesystem::path> write_meeting_markdown(store::Store& db, const WallClock& clock,
                                                     const std::filesystem::path& folder,
                                                     std::string_view meeting_id, std::string_view stem,
                                                     std::string_view contents);

// The command's body: the recordings folder, the stem of the meeting's
// recording (else the sanitized suggestion), then write_meeting_markdown.
// Returns the path as text.
Result<std::string> save_meeting_markdown(store::Store& db, const WallClock& clock,
                                          std::string_view meeting_id, std::string_view suggested_stem,
                                          std::string_view contents);

}  // namespace quorvel::library
