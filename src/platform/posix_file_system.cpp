// The file system seam on POSIX: descriptors opened close-on-exec, writes and
// syncs retried when interrupted, renameat2 for the rename that refuses to
// replace, statvfs for free space, flock for the ownership lock.
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "platform/file_system.h"

namespace quorvel::platform {
namespace fs = std::filesystem;

namespace {

// Must be called right after the failing call, before anything else can change errno.
std::error_code last_error() { return {errno, std::generic_category()}; }
std::error_code result_of(int rc) { return rc == 0 ? std::error_code{} : last_error(); }

class PosixWritableFile final : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  ~PosixWritableFile() override { (void)close(); }

  // write may accept fewer bytes than asked. The loop advances by what was written and retries
  // after a signal interruption, so either every byte lands or the first real error is returned.
  std::error_code append(std::string_view bytes) override {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        return last_error();
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    return {};
  }

  std::error_code sync() override {
    while (::fsync(fd_) != 0) {
      if (errno != EINTR) return last_error();
    }
    return {};
  }

  std::error_code close() override {
    if (fd_ < 0) return {};
    // std::exchange marks the file closed before the close call, so a later close or the
    // destructor does nothing even when this close failed.
    return result_of(::close(std::exchange(fd_, -1)));
  }

 private:
  int fd_;
};

class PosixFileSystem final : public FileSystem {
 public:
  Result<std::unique_ptr<WritableFile>, std::error_code> create_new(const fs::path& path,
                                                                    const NewFileOptions& options) override {
    // O_EXCL fails when anything already exists at the path, and O_NOFOLLOW refuses a symbolic
    // link as the last component. The mode is still reduced by the umask, which is why exact_mode
    // applies fchmod afterwards.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode);
    if (fd < 0) return Err(last_error());
    auto file = std::make_unique<PosixWritableFile>(fd);
    std::error_code ec;
    if (options.exact_mode && ::fchmod(fd, options.mode) != 0) ec = last_error();
    if (!ec && options.lock && ::flock(fd, LOCK_EX) != 0) ec = last_error();
    // On a failed chmod or lock the descriptor is closed first and the new file is then removed,
    // so no half-prepared file stays behind.
    if (ec) {
      file.reset();
      ::unlink(path.c_str());
      return Err(ec);
    }
    return std::unique_ptr<WritableFile>(std::move(file));
  }

  Result<std::unique_ptr<WritableFile>, std::error_code> open_for_append(const fs::path& path,
                                                                         bool truncate) override {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND), 0666);
    if (fd < 0) return Err(last_error());
    return std::unique_ptr<WritableFile>(std::make_unique<PosixWritableFile>(fd));
  }

  std::error_code rename(const fs::path& from, const fs::path& to) override {
    return result_of(::rename(from.c_str(), to.c_str()));
  }

  std::error_code rename_no_replace(const fs::path& from, const fs::path& to) override {
    // Fails with EEXIST instead of replacing an existing target.
    return result_of(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
  }

  std::error_code hard_link(const fs::path& existing, const fs::path& link) override {
    return result_of(::link(existing.c_str(), link.c_str()));
  }

  std::error_code remove(const fs::path& path) override { return result_of(::unlink(path.c_str())); }

  bool exists(const fs::path& path) override {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
  }

  std::error_code sync_folder(const fs::path& folder) override {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return last_error();
    const int rc = ::fsync(fd);
    // errno is saved before close can change it. EINVAL means the file system cannot sync folders
    // and is treated as success.
    const int err = errno;
    ::close(fd);
    if (rc != 0 && err != EINVAL) return {err, std::generic_category()};
    return {};
  }

  Result<std::uint64_t, std::error_code> free_space(const fs::path& folder) override {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) return Err(last_error());
    const auto blocks = static_cast<std::uint64_t>(info.f_bavail);
    // f_frsize is the unit of f_bavail, and f_bsize is used when f_frsize is zero. An overflowing
    // product returns the maximum instead of wrapping.
    const auto block_size = static_cast<std::uint64_t>(info.f_frsize ? info.f_frsize : info.f_bsize);
    if (block_size != 0 && blocks > std::numeric_limits<std::uint64_t>::max() / block_size) {
      return std::numeric_limits<std::uint64_t>::max();
    }
    return blocks * block_size;
  }

  Result<std::vector<fs::path>, std::error_code> list_folder(const fs::path& folder) override {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return Err(ec);
    std::vector<fs::path> paths;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      // A failure while stepping ends the listing, and the paths read so far come back without the
      // error.
      if (ec) break;
      paths.push_back(it->path());
    }
    return paths;
  }

  bool is_locked(const fs::path& path) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // A path counts as locked only when a non-blocking shared flock is refused with EWOULDBLOCK,
    // that is, another descriptor holds it exclusively. A file that cannot be opened counts as
    // unlocked.
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
  }
};

}  // namespace

FileSystem& posix_file_system() {
  static PosixFileSystem files;
  return files;
}

}  // namespace quorvel::platform
