#include "audio/durable_file.h"

#include "base/utf8.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::audio {
namespace {

std::string errno_text(int err) { return os_error_text(err); }

// Writes everything, retrying short writes and EINTR.
bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

Status<std::string> sync_folder(const std::filesystem::path& file) {
  auto folder = file.parent_path();
  if (folder.empty()) folder = ".";
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Err(errno_text(errno));
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (rc != 0 && err != EINVAL) return Err(errno_text(err));
  return {};
}

// Writes and syncs an open file, then closes it; the error text on failure.
Status<std::string> finish_file(int fd, const void* data, std::size_t size) {
  bool ok = write_all(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) return Err(errno_text(err));
  return {};
}

}  // namespace

std::string os_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}
std::string os_error_text(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

Status<std::string> write_new_file(const std::filesystem::path& path, const void* data, std::size_t size,
                                   bool* already_exists) {
  if (already_exists) *already_exists = false;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST && already_exists) *already_exists = true;
    return Err(errno_text(errno));
  }
  if (auto st = finish_file(fd, data, size); !st) {
    ::unlink(path.c_str());
    return st;
  }
  return sync_folder(path);
}

Status<std::string> replace_file_atomically(const std::filesystem::path& temp, const std::filesystem::path& target,
                                            std::string_view data) {
  // The temporary name is created anew, never opened through what lies there:
  // a left-over file or a planted link is removed (unlink takes the link, not
  // what it points to) and the name created exclusively, links not followed.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EEXIST && ::unlink(temp.c_str()) == 0) {
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  }
  if (fd < 0) return Err(errno_text(errno));
  if (auto st = finish_file(fd, data.data(), data.size()); !st) {
    ::unlink(temp.c_str());
    return st;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return Err(errno_text(err));
  }
  return sync_folder(target);
}

Status<std::string> create_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return Err(os_error_text(ec));
  return {};
}

Result<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Err(errno_text(errno));
  std::string out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Err(errno_text(EISDIR));
  }
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return Err(errno_text(err));
    }
    if (r == 0) break;
    out.append(buf, static_cast<std::size_t>(r));
  }
  ::close(fd);
  return out;
}

Result<std::size_t, std::string> read_f32_file(const std::filesystem::path& path, std::vector<float>& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Err(errno_text(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return Err(errno_text(err));
  }
  // Read straight into the sample buffer; the size is only a first guess.
  const std::size_t guess = static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 4;
  if (out.size() * 4 < guess) out.resize((guess + 3) / 4);
  std::size_t got = 0;
  for (;;) {
    if (got == out.size() * 4) out.resize(out.size() * 2);
    ssize_t r = ::read(fd, reinterpret_cast<char*>(out.data()) + got, out.size() * 4 - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return Err(errno_text(err));
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  return got / 4;
}

bool is_valid_utf8(std::string_view text) { return quorvel::is_valid_utf8(text); }

std::string to_utf8_lossy(std::string_view text) {
  // One U+FFFD per invalid byte: paths stored earlier were written this way.
  return quorvel::to_utf8_lossy(text, Utf8Replacement::per_byte);
}

}  // namespace quorvel::audio
