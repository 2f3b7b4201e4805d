/*
 * Builds the recordings folder path from environment variables, falling back to the password
 * database and then to the root directory; it only computes a path.
 */
#include "audio/recordings_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace quorvel::audio {
namespace {

std::filesystem::path home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::filesystem::path user_data_root() {
  if (const char* appdata = std::getenv("APPDATA"); appdata && *appdata) return appdata;
  // A relative XDG_DATA_HOME is skipped in favour of the home-based default.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') return xdg;
  return home_dir() / ".local" / "share";
}

}  // namespace

std::filesystem::path recordings_dir() { return user_data_root() / "Quorvel" / "recordings"; }

}  // namespace quorvel::audio
