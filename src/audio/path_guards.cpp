/*
 * Checks that paths resolve inside the recordings folder and, for listing, that a file is a plain
 * recording by its extension. Paths are canonicalized with std::filesystem, then compared
 * component by component through path_starts_with, so "/rec2" never counts as inside "/rec".
 */
#include "audio/path_guards.h"

#include <system_error>

#include "audio/durable_file.h"
#include "audio/recordings_dir.h"
#include "base/log.h"

namespace quorvel::audio {
namespace fs = std::filesystem;

bool path_starts_with(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  // p advances together with f, so a path shorter than the folder fails at path.end(). For
  // example, folder "/a/b/" against "/a/bc/x" fails at "bc" versus "b".
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

namespace {
bool same_components(const fs::path& a, const fs::path& b) {
  // A prefix in both directions means the same components, apart from a trailing separator.
  return path_starts_with(a, b) && path_starts_with(b, a);
}
}  // namespace

Result<fs::path, std::string> ensure_inside_recordings_dir(const fs::path& path,
                                                           const fs::path& canonical_folder) {
  std::error_code ec;
  // fs::canonical needs the path to exist, so a missing file fails here with the system's text.
  fs::path canonical = fs::canonical(path, ec);
  if (ec) return Err("Failed to read recording file: " + os_error_text(ec));
  if (path_starts_with(canonical, canonical_folder)) return canonical;
  log::logger("quorvel_lib::commands::recording")
      ->warn("Rejected access outside recordings dir: {}", to_utf8_lossy(canonical.native()));
  return Err(std::string("Access denied: path is outside the recordings directory"));
}

Result<fs::path, std::string> resolve_recording_path(const fs::path& path) {
  std::error_code ec;
  fs::path folder = fs::canonical(recordings_dir(), ec);
  if (ec) return Err("Recordings directory unavailable: " + os_error_text(ec));
  auto inside = ensure_inside_recordings_dir(path, folder);
  if (!inside) return inside;
  // Every caller reads or registers a file here: a folder or device is refused.
  if (!fs::is_regular_file(*inside, ec)) {
    return Err("Failed to read recording file: " +
               os_error_text(ec ? ec : std::make_error_code(std::errc::is_a_directory)));
  }
  return inside;
}

bool is_allowed_recording_file(const fs::path& canonical_path, const fs::path& canonical_folder) {
  // The folder itself is refused here, unlike in ensure_inside_recordings_dir.
  if (same_components(canonical_path, canonical_folder)) return false;
  if (!path_starts_with(canonical_path, canonical_folder)) return false;
  std::error_code ec;
  auto link_status = fs::symlink_status(canonical_path, ec);
  if (ec || fs::is_symlink(link_status)) return false;
  auto status = fs::status(canonical_path, ec);
  if (ec || !fs::is_regular_file(status)) return false;
  const std::string name = canonical_path.filename().native();
  if (name == "..") return false;
  const auto dot = name.rfind('.');
  // The name needs a dot that is neither first nor last. "take.OGG" gives "OGG", ".ogg" and
  // "take." are refused, and "a.tar.ogg" uses the last dot.
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return false;
  std::string ext = name.substr(dot + 1);
  if (!is_valid_utf8(ext)) return false;
  for (char& c : ext) {
    // Only ASCII capitals are lowered, so "OGG" matches "ogg" in the list below.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const char* allowed : {"ogg", "wav", "m4a", "mp3", "opus", "webm"}) {
    if (ext == allowed) return true;
  }
  return false;
}

}  // namespace quorvel::audio
