// The machine identifier: a stable, opaque 64-hex-character text for this
// installation, the HMAC-SHA256 (keyed by the build setting kMachineIdKey) of
// the system's own identifier. MachineIdSource reads that identifier
// (/etc/machine-id, then /var/lib/dbus/machine-id here); tests pass a fixed
// text. Nothing is cached: each call reads the source again. Thread-safe.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace quorvel::platform {

class MachineIdSource {
 public:
  virtual ~MachineIdSource() = default;
  // The system identifier's text (surrounding blanks removed), or why it
  // could not be read.
  virtual Result<std::string> system_id() = 0;
};

// Reads the first of `paths` that holds a non-blank identifier.
class FileMachineIdSource final : public MachineIdSource {
 public:
  FileMachineIdSource();  // /etc/machine-id, then /var/lib/dbus/machine-id
  explicit FileMachineIdSource(std::vector<std::filesystem::path> paths) : paths_(std::move(paths)) {}
  Result<std::string> system_id() override;

 private:
  std::vector<std::filesystem::path> paths_;
};

// HMAC-SHA256 of `system_id` keyed by `key`, as 64 lowercase hex characters.
std::string machine_id_hmac(std::string_view system_id, std::string_view key);

// Body of the command get_machine_id: the identifier under the build's key, or
// "Failed to get machine ID: {}".
Result<std::string> get_machine_id(MachineIdSource& source);

}  // namespace quorvel::platform
