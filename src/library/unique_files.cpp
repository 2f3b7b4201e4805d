/*
 * Creates new files under unique names in a folder and fills them, with an owning descriptor
 * wrapper for reading. create_unique_file tries an exclusive create for each candidate name in
 * order and moves on only when the name exists. write_unique_file and copy_to_unique_file build on
 * it: they write, sync and close in turn, and on any error delete the new file so no partial file
 * remains.
 */
#include "library/unique_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "library/file_names.h"
#include "library/text.h"

namespace quorvel::library {

namespace fs = std::filesystem;

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

// Closes the descriptor it held before taking the other's; a self-move is skipped so its own
// descriptor is not closed.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileHandle::~FileHandle() { (void)close(); }

// fd_ becomes -1 before close runs, so a later call or the destructor never closes the same number
// again, even after a failed close.
std::error_code FileHandle::close() {
  if (fd_ < 0) return {};
  const int rc = ::close(std::exchange(fd_, -1));
  return rc == 0 ? std::error_code{} : std::error_code(errno, std::generic_category());
}

namespace {

// Compared as paths: "/dl/" names the same folder as "/dl".
fs::path without_trailing_separator(const fs::path& p) {
  // Example: "/dl/" has a relative path but no filename, so it becomes "/dl"; "/" has no relative
  // path and stays as it is.
  return p.has_relative_path() && !p.has_filename() ? p.parent_path() : p;
}

}  // namespace

Result<CreatedFile> create_unique_file(const fs::path& folder, std::string_view name) {
  const fs::path same_folder = without_trailing_separator(folder);
  auto candidates = unique_name_candidates(name);
  while (auto candidate = candidates.next()) {
    const fs::path joined = folder / *candidate;
    // A candidate that is absolute or holds a separator gives a different parent, and is refused
    // rather than written.
    if (!joined.has_parent_path() || joined.parent_path() != same_folder) {
      return Err("Refusing to write outside " + path_text(folder));
    }
    // Create-new, never through a link: an existing name of any kind is taken.
    auto file = platform::posix_file_system().create_new(joined, {.mode = 0666});
    if (file) return CreatedFile{std::move(file).value(), joined};
    // Only file_exists moves on to the next candidate; any other failure ends the search at once.
    if (file.error() == std::errc::file_exists) continue;
    return Err("Could not create " + path_text(joined) + ": " + os_error_text(file.error()));
  }
  return Err("Too many files named " + std::string(name) + " in " + path_text(folder));
}

Result<fs::path> write_unique_file(const fs::path& folder, std::string_view name,
                                   std::span<const std::uint8_t> contents) {
  auto created = create_unique_file(folder, name);
  if (!created) return Err(std::move(created).error());
  CreatedFile& out = *created;
  // Each step runs only if the previous one succeeded, so ec holds the first failure.
  std::error_code ec = out.file->append({reinterpret_cast<const char*>(contents.data()), contents.size()});
  if (!ec) ec = out.file->sync();
  if (!ec) ec = out.file->close();
  if (ec) {
    (void)out.file->close();
    std::error_code ignored;
    fs::remove(out.path, ignored);
    return Err("Could not write " + path_text(out.path) + ": " + os_error_text(ec));
  }
  return out.path;
}

Result<fs::path> copy_to_unique_file(const fs::path& source, const fs::path& folder, std::string_view name) {
  // The source is opened before the destination is created, so an unreadable source leaves nothing
  // new in the folder.
  FileHandle in;
  {
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Err("Could not read the recording: " + os_error_text(errno));
    in = FileHandle(fd);
  }
  auto created = create_unique_file(folder, name);
  if (!created) return Err(std::move(created).error());
  CreatedFile& out = *created;

  std::error_code ec;
  std::array<std::uint8_t, 8192> buf{};
  for (;;) {
    // Reads in buffer-sized blocks until end of file. EINTR retries the read; any other read error
    // stops the copy, and the partial file is deleted below.
    const ssize_t n = ::read(in.fd(), buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ec = {errno, std::generic_category()};
      break;
    }
    if (n == 0) break;
    ec = out.file->append({reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n)});
    if (ec) break;
  }
  if (!ec) ec = out.file->sync();
  if (!ec) ec = out.file->close();
  if (ec) {
    (void)out.file->close();
    std::error_code ignored;
    fs::remove(out.path, ignored);
    return Err("Could not copy the recording: " + os_error_text(ec));
  }
  return out.path;
}

}  // namespace quorvel::library
