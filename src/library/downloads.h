// The user's Downloads folder, where exports and copies of recordings go.
// KnownFolders resolves it (and the home folder as the fallback); the XDG
// implementation reads the user-dirs configuration like the desktop does.
// Resolution has no side effects; downloads_folder creates the folder.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"

namespace quorvel::library {

class KnownFolders {
 public:
  virtual ~KnownFolders() = default;
  virtual std::optional<std::filesystem::path> downloads() const = 0;
  virtual std::optional<std::filesystem::path> profile() const = 0;  // the home folder
};

// XDG_DOWNLOAD_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (default
// ~/.config/user-dirs.dirs), else ~/Downloads; the profile is $HOME, else the
// password database's home. `getenv` is injectable for tests.
class XdgKnownFolders final : public KnownFolders {
 public:
  using Getenv = std::function<std::optional<std::string>(const char* name)>;
  XdgKnownFolders();  // the process environment
  explicit XdgKnownFolders(Getenv getenv) : getenv_(std::move(getenv)) {}

  std::optional<std::filesystem::path> downloads() const override;
  std::optional<std::filesystem::path> profile() const override;

 private:
  Getenv getenv_;
};

// The value of XDG_DOWNLOAD_DIR in a user-dirs.dirs text: "$HOME/..." or an
// absolute path, quoted; none when absent or in another form.
std::optional<std::filesystem::path> parse_user_dirs_download(const std::string& text,
                                                              const std::filesystem::path& home);

// The Downloads folder, else the profile folder, created with its parents.
// Errors: "Could not locate a folder to save into: unknown path",
// "Could not open {folder}: {os}".
Result<std::filesystem::path> downloads_folder(const KnownFolders& folders);

}  // namespace quorvel::library
