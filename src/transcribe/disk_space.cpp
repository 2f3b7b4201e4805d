#include "transcribe/disk_space.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <limits>

namespace quorvel::transcribe {

Result<std::uint64_t, std::error_code> StatvfsDiskSpace::free_bytes(const std::filesystem::path& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return Err(std::error_code(errno, std::generic_category()));
  const auto blocks = static_cast<std::uint64_t>(info.f_bavail);
  const auto block_size = static_cast<std::uint64_t>(info.f_frsize ? info.f_frsize : info.f_bsize);
  if (block_size != 0 && blocks > std::numeric_limits<std::uint64_t>::max() / block_size) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return blocks * block_size;
}

}  // namespace quorvel::transcribe
