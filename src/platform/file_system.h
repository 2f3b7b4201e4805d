// The one seam through which the core writes files, in the manner of an
// environment object: a few primitives (create, append, sync, rename, link,
// remove, list, free space) that an implementation provides, and the durable
// operations built on them once for every implementation: write a new file
// without replacing one, replace a file atomically, publish a finished file
// under a name without replacing what is there. Tests wrap the POSIX
// implementation to fail chosen calls. Implementations are thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/result.h"

namespace quorvel::platform {

// How a new file is created.
struct NewFileOptions {
  unsigned mode = 0644;     // before the umask
  bool exact_mode = false;  // the mode is set again after creation, umask or not
  bool lock = false;        // an exclusive advisory lock held while the file is open (see is_locked)
  // replace_atomically only: the temporary name is removed before it is
  // created (a failed removal ignored, the create's error counts) instead of
  // only when it turns out taken (then the removal's error counts).
  bool remove_leftover_first = false;
};

// A file open for writing. Dropping it closes it (errors then ignored).
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Writes all of `bytes`, retrying short and interrupted writes.
  virtual std::error_code append(std::string_view bytes) = 0;
  // The data reaches the disk (the file's own buffers flushed by the system).
  virtual std::error_code sync() = 0;
  // Closes now; a late write error shows here.
  virtual std::error_code close() = 0;
};

// Where a multi-step operation failed.
struct FileError {
  std::error_code code;
  // Only the final folder sync failed: the file is complete under its name,
  // the name's durability across a power loss is not assured.
  bool only_folder_sync = false;
  // replace_atomically only: the temporary file was complete and renaming it
  // over the target failed.
  bool at_rename = false;
};

// Whether a publish left the source's name behind (the hard link worked but
// the old name could not be removed).
struct Published {
  std::error_code source_left;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // --- Primitives ---------------------------------------------------------
  // Creates `path` exclusively, never through a link: EEXIST when anything of
  // that name exists.
  virtual Result<std::unique_ptr<WritableFile>, std::error_code> create_new(
      const std::filesystem::path& path, const NewFileOptions& options) = 0;
  // Opens `path` for writing at its end (created when missing); `truncate`
  // empties it first.
  virtual Result<std::unique_ptr<WritableFile>, std::error_code> open_for_append(
      const std::filesystem::path& path, bool truncate) = 0;
  // Renames, replacing what `to` names.
  virtual std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Renames only when `to` does not exist (EEXIST otherwise). EINVAL, ENOSYS
  // or ENOTSUP: the file system cannot refuse to replace.
  virtual std::error_code rename_no_replace(const std::filesystem::path& from,
                                            const std::filesystem::path& to) = 0;
  virtual std::error_code hard_link(const std::filesystem::path& existing,
                                    const std::filesystem::path& link) = 0;
  // Removes a file (not a folder).
  virtual std::error_code remove(const std::filesystem::path& path) = 0;
  // Whether anything has that name (a link counts, whatever it points to).
  virtual bool exists(const std::filesystem::path& path) = 0;
  // Makes the names in `folder` durable (renames, new files). A file system
  // that cannot sync a folder counts as success.
  virtual std::error_code sync_folder(const std::filesystem::path& folder) = 0;
  // Bytes an unprivileged user may still write on the volume holding `folder`.
  virtual Result<std::uint64_t, std::error_code> free_space(const std::filesystem::path& folder) = 0;
  // The entries of `folder` (its path joined with each name), in listing
  // order; the listing ends at the first entry that cannot be read.
  virtual Result<std::vector<std::filesystem::path>, std::error_code> list_folder(
      const std::filesystem::path& folder) = 0;
  // Whether an open file of any process holds the lock of NewFileOptions::lock.
  virtual bool is_locked(const std::filesystem::path& path) = 0;

  // --- Durable operations, built on the primitives -------------------------
  // Creates `path` (never replacing anything: EEXIST when taken), writes
  // `bytes`, syncs the file and its folder. A failed write removes the file;
  // a failed folder sync leaves it complete (only_folder_sync).
  Status<FileError> write_new(const std::filesystem::path& path, std::string_view bytes,
                              const NewFileOptions& options = {});
  // Writes `bytes` to `temp` (created anew: a file or link left there is
  // removed first, never written through), syncs it, renames it over `target`
  // and syncs the folder. On failure before the rename `temp` is removed and
  // `target` is untouched.
  Status<FileError> replace_atomically(const std::filesystem::path& temp, const std::filesystem::path& target,
                                       std::string_view bytes, const NewFileOptions& options = {});
  // Renames a complete file over `target` and syncs the folder.
  Status<FileError> move_into_place(const std::filesystem::path& from, const std::filesystem::path& target);
  // Gives `source` the name `target` without ever replacing a file there
  // (EEXIST when taken): a hard link, then the old name removed; where the
  // file system has no hard links, a rename that refuses to replace; where
  // even that is unsupported, a rename after checking that the name is free.
  Result<Published, std::error_code> publish_without_replacing(const std::filesystem::path& source,
                                                               const std::filesystem::path& target);
};

// The process's file system (POSIX).
FileSystem& posix_file_system();

}  // namespace quorvel::platform
