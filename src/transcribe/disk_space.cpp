/*
 * Reports free space by passing the folder to the POSIX file system seam's free_space query.
 */
#include "transcribe/disk_space.h"

#include "platform/file_system.h"

namespace quorvel::transcribe {

Result<std::uint64_t, std::error_code> StatvfsDiskSpace::free_bytes(const std::filesystem::path& folder) {
  return platform::posix_file_system().free_space(folder);
}

}  // namespace quorvel::transcribe
