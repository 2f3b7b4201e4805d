// Registering the deep-link schemes with the desktop: a .desktop entry that
// opens "quorvel://" links with this executable, and the scheme handler lines
// in the user's mimeapps.list. Only an installed executable registers itself
// (a build-folder run would leave entries behind pointing at a temporary
// path). No Qt; UI thread during setup.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/file_system.h"

namespace quorvel::shell {

struct DeepLinkTarget {
  std::filesystem::path executable;                    // canonical path of this executable
  std::filesystem::path data_home;                     // $XDG_DATA_HOME (applications/ below it)
  std::filesystem::path config_home;                   // $XDG_CONFIG_HOME (mimeapps.list)
  std::vector<std::filesystem::path> installed_roots;  // where an installed executable lives
};

// The target of this process from the environment: XDG folders (defaults
// under $HOME), installed roots /usr, /opt and $HOME/.local.
DeepLinkTarget current_deep_link_target(const std::filesystem::path& executable);

// Writes "<data_home>/applications/quorvel-handler.desktop" and the
// "x-scheme-handler/<scheme>" defaults. Refused for an executable outside
// every installed root; nothing is written then.
Status<> register_deep_link_schemes(const DeepLinkTarget& target, const std::vector<std::string>& schemes,
                                    platform::FileSystem& files = platform::posix_file_system());

// The Exec value for `executable` with the "%u" field code, quoted by the
// desktop-entry rules.
std::string desktop_exec_line(const std::filesystem::path& executable);

}  // namespace quorvel::shell
