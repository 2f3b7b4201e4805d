/*
 * Registers the deep-link schemes with the desktop: a .desktop entry naming this executable, then
 * the default scheme handler keys in mimeapps.list. register_deep_link_schemes refuses an
 * executable outside every installed root, writes the entry, reads the existing mimeapps.list,
 * merges the keys with set_ini_keys and writes it back. Both writes go through write_atomically,
 * which follows symlinks and replaces the final file via a temporary beside it.
 */
#include "platform/shell/deep_link_registration.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace quorvel::shell {
namespace {

constexpr const char* kDesktopFile = "quorvel-handler.desktop";

std::filesystem::path env_path(const char* name, const std::filesystem::path& fallback) {
  const char* v = std::getenv(name);
  // Only an absolute value counts; an unset, empty or relative variable gives the fallback, so an
  // unset HOME makes home "/".
  if (v != nullptr && *v == '/') return v;
  return fallback;
}

bool is_under(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin();
  // Compares whole components, so "/usr/bin/q" is under "/usr" while "/usrlocal/q" is not; an
  // empty component from a trailing separator on the root is skipped.
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // trailing separator
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

// The file a (possibly symlinked) path finally names, so that replacing it
// keeps the user's link (a dotfiles checkout, for instance) in place.
std::filesystem::path link_target(std::filesystem::path file) {
  // At most 40 links are followed, so a link loop still ends; a relative target resolves against
  // the link's folder, and a read failure stops at the current path.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(file, ec)) break;
    const auto next = std::filesystem::read_symlink(file, ec);
    if (ec) break;
    file = next.is_absolute() ? next : file.parent_path() / next;
  }
  return file;
}

// Replaces the file (through symlinks: the link's target is replaced) by way
// of "<name>.tmp" beside it, durably. A failed folder sync still counts: the
// new file is complete under its name.
Status<> write_atomically(platform::FileSystem& files, const std::filesystem::path& path,
                          const std::string& text) {
  const std::filesystem::path file = link_target(path);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return Err("cannot create " + file.parent_path().string() + ": " + ec.message());
  const auto tmp = file.parent_path() / (file.filename().string() + ".tmp");
  auto replaced = files.replace_atomically(tmp, file, text, {.mode = 0666});
  if (replaced || replaced.error().only_folder_sync) return {};
  // A failure before the rename is reported against the temporary file; a failed rename names the
  // target and the system error.
  if (!replaced.error().at_rename) return Err("cannot write " + tmp.string());
  return Err("cannot replace " + file.string() + ": " + replaced.error().code.message());
}

// Sets "key=value" lines of `section` in an ini-style text, keeping every other line.
std::string set_ini_keys(const std::string& text, const std::string& section,
                         const std::vector<std::pair<std::string, std::string>>& entries) {
  std::istringstream in(text);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  const std::string header = "[" + section + "]";
  std::size_t start = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // If the header appears more than once the last one is used; a missing section is appended,
    // after a blank line when the text does not already end with one.
    if (lines[i] == header) start = i;
  }
  if (start == lines.size()) {
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.push_back(header);
  }
  std::size_t end = start + 1;
  while (end < lines.size() && !(lines[end].size() > 0 && lines[end][0] == '[')) ++end;
  for (const auto& [key, value] : entries) {
    bool replaced = false;
    for (std::size_t i = start + 1; i < end; ++i) {
      // Every line of this key in the section is rewritten; a key not found is inserted at the
      // section's end, which then grows by one so later keys land after it.
      if (lines[i].rfind(key + "=", 0) == 0) {
        lines[i] = key + "=" + value;
        replaced = true;
      }
    }
    if (!replaced) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), key + "=" + value);
      ++end;
    }
  }
  std::string out;
  // Each line gets "\n", so the result always ends with a newline even when the input did not.
  for (const auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace

DeepLinkTarget current_deep_link_target(const std::filesystem::path& executable) {
  DeepLinkTarget t;
  t.executable = executable;
  const std::filesystem::path home = env_path("HOME", "/");
  t.data_home = env_path("XDG_DATA_HOME", home / ".local/share");
  t.config_home = env_path("XDG_CONFIG_HOME", home / ".config");
  t.installed_roots = {"/usr", "/opt", home / ".local"};
  return t;
}

std::string desktop_exec_line(const std::filesystem::path& executable) {
  std::string quoted = "\"";
  for (char c : executable.string()) {
    // Inside the quotes, quote, backtick, dollar and backslash get a backslash, and "%" is doubled
    // so it is not read as a field code; example: /opt/a$b becomes "/opt/a\$b", whose backslash is
    // doubled again below.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += "\"";
  // The desktop-entry format escapes backslashes once more in string values.
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped + " %u";
}

Status<> register_deep_link_schemes(const DeepLinkTarget& target, const std::vector<std::string>& schemes,
                                    platform::FileSystem& files) {
  if (schemes.empty()) return {};
  bool installed = false;
  for (const auto& root : target.installed_roots) installed = installed || is_under(target.executable, root);
  if (!installed) return Err("not an installed location: " + target.executable.string());

  std::string mime;
  for (const auto& s : schemes) mime += "x-scheme-handler/" + s + ";";
  std::string entry =
      "[Desktop Entry]\nType=Application\nName=Quorvel\nExec=" + desktop_exec_line(target.executable) +
      "\nTerminal=false\nNoDisplay=true\nMimeType=" + mime + "\n";
  // The entry is written first, so a failure here returns before any mimeapps.list default can
  // name a missing entry.
  if (auto s = write_atomically(files, target.data_home / "applications" / kDesktopFile, entry); !s) return s;

  const auto mimeapps = target.config_home / "mimeapps.list";
  std::string existing;
  {
    // A missing or unreadable mimeapps.list reads as empty text, so the written file then holds
    // only the Default Applications section.
    std::ifstream in(mimeapps, std::ios::binary);
    std::ostringstream buf;
    buf << in.rdbuf();
    existing = buf.str();
  }
  std::vector<std::pair<std::string, std::string>> defaults;
  for (const auto& s : schemes) defaults.emplace_back("x-scheme-handler/" + s, kDesktopFile);
  return write_atomically(files, mimeapps, set_ini_keys(existing, "Default Applications", defaults));
}

}  // namespace quorvel::shell
