/*
 * Finds the home and Downloads folders the XDG way, reading variables only through the stored
 * getenv_ function. profile() tries HOME, then the password database. downloads() needs a profile,
 * reads the user-dirs file under the config folder, and falls back to "Downloads" under home.
 * downloads_folder() takes downloads(), or else profile(), and creates that folder with its
 * parents.
 */
#include "library/downloads.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "library/text.h"
#include "library/unique_files.h"

namespace quorvel::library {

namespace fs = std::filesystem;

XdgKnownFolders::XdgKnownFolders()
    : getenv_([](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        if (v == nullptr || *v == '\0') return std::nullopt;
        return std::string(v);
      }) {}

std::optional<fs::path> XdgKnownFolders::profile() const {
  if (auto home = getenv_("HOME")) return fs::path(*home);
  // sysconf returns -1 when the system defines no limit, and a 16384-byte buffer is used instead.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  // getpwuid_r can return 0 with found null when there is no entry for the uid. An empty pw_dir is
  // treated as no home as well.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      pw.pw_dir != nullptr && *pw.pw_dir != '\0') {
    return fs::path(pw.pw_dir);
  }
  return std::nullopt;
}

std::optional<fs::path> parse_user_dirs_download(const std::string& text, const fs::path& home) {
  std::istringstream in(text);
  std::string line;
  std::optional<fs::path> found;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOWNLOAD_DIR=";
    std::size_t start = line.find_first_not_of(" \t");
    // Leading spaces and tabs are allowed. Any other line, comments included, is skipped.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    // A trailing '\r' is dropped too, so files with CRLF line endings still parse.
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
      value.pop_back();
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    // "$HOME/Dl" becomes home/Dl, "$HOME" becomes home, "/mnt/d" is used as is, and relative or
    // other forms are ignored. A later valid line overrides an earlier one.
    if (value.starts_with("$HOME/")) {
      found = home / value.substr(6);
    } else if (value == "$HOME") {
      found = home;
    } else if (value.starts_with("/")) {
      found = fs::path(value);
    }
  }
  return found;
}

std::optional<fs::path> XdgKnownFolders::downloads() const {
  auto home = profile();
  if (!home) return std::nullopt;
  fs::path config =
      getenv_("XDG_CONFIG_HOME").has_value() ? fs::path(*getenv_("XDG_CONFIG_HOME")) : *home / ".config";
  std::ifstream file(config / "user-dirs.dirs");
  if (file) {
    std::stringstream ss;
    ss << file.rdbuf();
    // When the file is missing or holds no usable entry, the result falls through to
    // home/Downloads.
    if (auto dir = parse_user_dirs_download(ss.str(), *home)) return dir;
  }
  return *home / "Downloads";
}

Result<fs::path> downloads_folder(const KnownFolders& folders) {
  std::optional<fs::path> dir = folders.downloads();
  if (!dir) dir = folders.profile();
  if (!dir) return Err("Could not locate a folder to save into: unknown path");
  std::error_code ec;
  // An already existing folder is no error; an existing non-folder at that path sets ec.
  fs::create_directories(*dir, ec);
  if (ec) return Err("Could not open " + path_text(*dir) + ": " + os_error_text(ec));
  return *dir;
}

}  // namespace quorvel::library
