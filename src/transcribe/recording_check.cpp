/*
 * Accepts a path from the page only if it names an existing regular ".ogg" file inside the
 * recordings folder, comparing canonical paths. Every refusal is reported as "not_a_recording".
 */
#include "transcribe/recording_check.h"

#include <algorithm>
#include <system_error>

namespace quorvel::transcribe {

namespace fs = std::filesystem;

std::string_view file_extension(std::string_view file_name) {
  if (file_name == "..") return {};
  std::size_t dot = file_name.rfind('.');
  // For example, "a.OGG" gives "OGG", while ".ogg" and "a." both give an empty result.
  if (dot == std::string_view::npos || dot == 0) return {};
  return file_name.substr(dot + 1);
}

bool path_is_within(const fs::path& inside, const fs::path& folder) {
  auto i = inside.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++i) {
    if (f->empty()) continue;  // a trailing separator adds an empty component
    // Whole components are compared, so "/rec2/x" is not inside "/rec". A path that is shorter
    // than the folder fails.
    if (i == inside.end() || *i != *f) return false;
  }
  return true;
}

namespace {

bool is_ogg(std::string_view extension) {
  if (extension.size() != 3) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(extension[0]) == 'o' && lower(extension[1]) == 'g' && lower(extension[2]) == 'g';
}

}  // namespace

Result<fs::path, PrivateModeError> check_transcribable_recording(const fs::path& given,
                                                                 const fs::path& recordings_dir) {
  const auto refuse = [] { return Err(PrivateModeError::not_a_recording()); };
  std::error_code ec;
  if (given.empty()) return refuse();
  // canonical resolves links and ".." and requires the path to exist, so a missing file is refused
  // here.
  fs::path file = fs::canonical(given, ec);
  if (ec) return refuse();
  fs::path folder = fs::canonical(recordings_dir, ec);
  if (ec) return refuse();
  if (!is_ogg(file_extension(file.filename().native()))) return refuse();
  // The folder itself is refused even though it counts as within itself.
  if (!path_is_within(file, folder) || file == folder) return refuse();
  fs::file_status status = fs::status(file, ec);
  // Checked on the canonical path, so a link that resolves to a folder is refused.
  if (ec || !fs::is_regular_file(status)) return refuse();
  return file;
}

}  // namespace quorvel::transcribe
