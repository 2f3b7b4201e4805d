// Handing targets to the desktop: open a URL or file with the system's default
// handler (xdg-open, started with an argument list, never through a shell
// string) and show a file in the file manager (the FileManager1 D-Bus
// service, else the folder itself). UI thread.
#pragma once

#include <QString>
#include <filesystem>

#include "base/result.h"

namespace quorvel::shell {

Status<> open_with_system(const QString& target);
Status<> reveal_in_file_manager(const std::filesystem::path& path);

}  // namespace quorvel::shell
