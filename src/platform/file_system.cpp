/*
 * Builds the durable FileSystem operations only on its virtual primitives, so every
 * implementation, including test wrappers that fail chosen calls, runs the same steps: exclusive
 * create, then fill (append, sync, close), then rename or link, then folder sync. The first
 * failing step's error is returned. A failure of the folder sync alone, after the name is in
 * place, is marked with the second field of FileError{ec, true}, only_folder_sync.
 */
#include "platform/file_system.h"

#include <cerrno>

namespace quorvel::platform {
namespace fs = std::filesystem;

namespace {

// For a bare name such as "a.txt" the parent path is empty; "." makes the folder sync apply to the
// current folder.
fs::path folder_of(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Appends, syncs and closes; the first error.
std::error_code fill(WritableFile& file, std::string_view bytes) {
  std::error_code ec = file.append(bytes);
  if (!ec) ec = file.sync();
  // Close runs even after a failed append or sync, and its error counts only when nothing earlier
  // failed.
  if (std::error_code closed = file.close(); !ec) ec = closed;
  return ec;
}

// These error numbers mean the link cannot be made here, so publishing falls back to renaming; any
// other link error, EEXIST included, is returned as it is.
bool is_no_hard_links(const std::error_code& ec) {
  const int e = ec.value();
  return e == EPERM || e == ENOTSUP || e == EOPNOTSUPP || e == EMLINK || e == EXDEV;
}

bool is_no_replace_unsupported(const std::error_code& ec) {
  const int e = ec.value();
  return e == EINVAL || e == ENOSYS || e == ENOTSUP;
}

}  // namespace

Status<FileError> FileSystem::write_new(const fs::path& path, std::string_view bytes,
                                        const NewFileOptions& options) {
  auto file = create_new(path, options);
  if (!file) return Err(FileError{file.error()});
  if (std::error_code ec = fill(**file, bytes)) {
    (void)remove(path);
    return Err(FileError{ec});
  }
  if (std::error_code ec = sync_folder(folder_of(path))) return Err(FileError{ec, true});
  return {};
}

Status<FileError> FileSystem::replace_atomically(const fs::path& temp, const fs::path& target,
                                                 std::string_view bytes, const NewFileOptions& options) {
  // A left-over temporary file, or a link planted under its name, is removed
  // (the link itself, not what it points to) and the name created anew.
  if (options.remove_leftover_first) (void)remove(temp);
  auto file = create_new(temp, options);
  // Without remove_leftover_first, a taken name is removed once and the create retried; a second
  // failure is returned.
  if (!file && file.error() == std::errc::file_exists && !options.remove_leftover_first) {
    if (std::error_code removed = remove(temp)) return Err(FileError{removed});
    file = create_new(temp, options);
  }
  if (!file) return Err(FileError{file.error()});
  if (std::error_code ec = fill(**file, bytes)) {
    (void)remove(temp);
    return Err(FileError{ec});
  }
  // The temporary file is complete and synced before the rename, so `target` holds either the old
  // bytes or the new ones in full.
  if (std::error_code ec = rename(temp, target)) {
    (void)remove(temp);
    return Err(FileError{.code = ec, .at_rename = true});
  }
  if (std::error_code ec = sync_folder(folder_of(target))) return Err(FileError{ec, true});
  return {};
}

Status<FileError> FileSystem::move_into_place(const fs::path& from, const fs::path& target) {
  if (std::error_code ec = rename(from, target)) return Err(FileError{ec});
  if (std::error_code ec = sync_folder(folder_of(target))) return Err(FileError{ec, true});
  return {};
}

Result<Published, std::error_code> FileSystem::publish_without_replacing(const fs::path& source,
                                                                         const fs::path& target) {
  const std::error_code link_error = hard_link(source, target);
  // Both names now refer to the file; failing to remove `source` is reported in source_left but
  // still counts as success.
  if (!link_error) return Published{remove(source)};
  if (!is_no_hard_links(link_error)) return Err(link_error);
  const std::error_code rename_error = rename_no_replace(source, target);
  if (!rename_error) return Published{};
  if (!is_no_replace_unsupported(rename_error)) return Err(rename_error);
  // Neither links nor a refusing rename: check, then rename (a name that
  // appears in between is the one case left open).
  if (exists(target)) return Err(std::make_error_code(std::errc::file_exists));
  if (std::error_code ec = rename(source, target)) return Err(ec);
  return Published{};
}

}  // namespace quorvel::platform
