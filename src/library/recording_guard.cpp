/*
 * Confines paths to a folder by canonicalizing them and comparing whole components against the
 * folder's canonical form. guard_recording_path resolves the recordings folder first and then
 * applies guard_inside_folder, which logs every refusal.
 */
#include "library/recording_guard.h"

#include "audio/recordings_dir.h"
#include "lib/log.h"
#include "library/text.h"
#include "library/unique_files.h"

namespace quorvel::library {

namespace fs = std::filesystem;

bool path_is_within(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    // A folder such as "/r/" ends in an empty element; skipping it lets "/r/a.ogg" match.
    if (f->empty() && std::next(f) == folder.end()) break;  // a trailing separator
    // Comparing whole components means "/r/ab" is not inside "/r/a".
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

Result<fs::path> guard_inside_folder(const fs::path& path, const fs::path& canonical_folder) {
  std::error_code ec;
  // canonical fails for a path that does not exist, so a missing file is refused before any
  // comparison.
  fs::path canonical = fs::canonical(path, ec);
  if (ec) return Err("Failed to read recording file: " + os_error_text(ec));
  if (path_is_within(canonical, canonical_folder)) return canonical;
  log::logger("quorvel_lib::commands::library")
      ->warn("Rejected access outside recordings dir: {}", path_text(canonical));
  return Err("Access denied: path is outside the recordings directory");
}

Result<fs::path> guard_recording_path(const fs::path& path) {
  std::error_code ec;
  fs::path folder = fs::canonical(audio::recordings_dir(), ec);
  if (ec) return Err("Recordings directory unavailable: " + os_error_text(ec));
  return guard_inside_folder(path, folder);
}

}  // namespace quorvel::library
