// Free space of the volume that holds a folder: the download's disk check and
// the private-mode status. StatvfsDiskSpace asks the file system seam (the bytes
// an unprivileged user may still write); tests pass a fake. Thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "base/result.h"

namespace quorvel::transcribe {

class DiskSpace {
 public:
  virtual ~DiskSpace() = default;
  // Free bytes on the volume of `folder`, or the system's error.
  virtual Result<std::uint64_t, std::error_code> free_bytes(const std::filesystem::path& folder) = 0;
};

class StatvfsDiskSpace final : public DiskSpace {
 public:
  Result<std::uint64_t, std::error_code> free_bytes(const std::filesystem::path& folder) override;
};

}  // namespace quorvel::transcribe
