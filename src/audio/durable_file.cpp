/*
 * Thin wrappers turn the platform file system's durable write, atomic replace and folder creation
 * into string errors for the audio code. Two POSIX readers sit beside them: one reads whole files
 * as bytes, the other reads f32 samples straight into a reusable buffer. Each reader retries reads
 * interrupted by signals and closes its descriptor before every return.
 */
#include "audio/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "base/utf8.h"
#include "platform/file_system.h"

namespace quorvel::audio {
namespace {

std::string_view bytes_of(const void* data, std::size_t size) {
  return {static_cast<const char*>(data), size};
}

}  // namespace

Status<std::string> write_new_file(const std::filesystem::path& path, const void* data, std::size_t size,
                                   bool* already_exists) {
  // The flag is cleared first, so on any other failure the caller sees false rather than a stale
  // value.
  if (already_exists) *already_exists = false;
  auto st = platform::posix_file_system().write_new(path, bytes_of(data, size));
  if (st) return {};
  if (already_exists && st.error().code == std::errc::file_exists) *already_exists = true;
  return Err(os_error_text(st.error().code));
}

Status<std::string> replace_file_atomically(const std::filesystem::path& temp,
                                            const std::filesystem::path& target, std::string_view data) {
  auto st = platform::posix_file_system().replace_atomically(temp, target, data);
  if (!st) return Err(os_error_text(st.error().code));
  return {};
}

Status<std::string> create_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return Err(os_error_text(ec));
  return {};
}

Result<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Err(os_error_text(errno));
  std::string out;
  struct stat st {};
  // A failed fstat is not an error here: st stays zeroed, so the directory test fails and nothing
  // is reserved.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Err(os_error_text(EISDIR));
  }
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      // errno is saved before close, which may overwrite it.
      int err = errno;
      ::close(fd);
      return Err(os_error_text(err));
    }
    if (r == 0) break;
    out.append(buf, static_cast<std::size_t>(r));
  }
  ::close(fd);
  return out;
}

Result<std::size_t, std::string> read_f32_file(const std::filesystem::path& path, std::vector<float>& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Err(os_error_text(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    // If fstat itself failed, st is zeroed and S_ISDIR is false, so fstat's errno is what gets
    // reported.
    int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return Err(os_error_text(err));
  }
  // Read straight into the sample buffer; the size is only a first guess.
  const std::size_t guess = static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 4;
  if (out.size() * 4 < guess) out.resize((guess + 3) / 4);
  std::size_t got = 0;
  for (;;) {
    // A full buffer, as with a file that grew after fstat, is doubled before reading on.
    if (got == out.size() * 4) out.resize(out.size() * 2);
    ssize_t r = ::read(fd, reinterpret_cast<char*>(out.data()) + got, out.size() * 4 - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return Err(os_error_text(err));
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  // Integer division drops 1 to 3 trailing bytes. Samples past this count may be left over from
  // earlier files, so callers must use only the returned count.
  return got / 4;
}

bool is_valid_utf8(std::string_view text) { return quorvel::is_valid_utf8(text); }

std::string to_utf8_lossy(std::string_view text) {
  // One U+FFFD per invalid byte: paths stored earlier were written this way.
  return quorvel::to_utf8_lossy(text, Utf8Replacement::per_byte);
}

}  // namespace quorvel::audio
