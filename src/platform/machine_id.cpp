/*
 * Turns the system's identifier into an installation identifier. FileMachineIdSource reads the
 * first file in its list that is not blank, and get_machine_id computes an HMAC-SHA256 of it under
 * the build key, returned as lowercase hex. When no path yields an identifier, the reasons from
 * every path are joined into one error text.
 */
#include "platform/machine_id.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/build_config.h"
#include "base/os_error.h"

namespace quorvel::platform {
namespace fs = std::filesystem;

FileMachineIdSource::FileMachineIdSource() : paths_{"/etc/machine-id", "/var/lib/dbus/machine-id"} {}

Result<std::string> FileMachineIdSource::system_id() {
  std::string reasons;
  for (const auto& path : paths_) {
    std::ifstream in(path, std::ios::binary);
    std::string why;
    if (!in) {
      why = os_error_text(errno);
    } else {
      std::ostringstream text;
      text << in.rdbuf();
      std::string id = text.str();
      // Spaces, tabs and line ends are trimmed on both sides; a file of only blanks counts as
      // "empty" and the next path is tried.
      const auto first = id.find_first_not_of(" \t\r\n");
      if (first != std::string::npos) {
        const auto last = id.find_last_not_of(" \t\r\n");
        return id.substr(first, last - first + 1);
      }
      why = "empty";
    }
    if (!reasons.empty()) reasons += "; ";
    reasons += path.string() + ": " + why;
  }
  // With an empty path list the error still carries a reason. Otherwise it reads like
  // "/etc/machine-id: <reason>; /var/lib/dbus/machine-id: empty".
  return Err(reasons.empty() ? std::string("no identifier source") : reasons);
}

std::string machine_id_hmac(std::string_view system_id, std::string_view key) {
  // The function-local static makes sodium_init run once per process.
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(system_id.data()),
                                system_id.size());
  crypto_auth_hmacsha256_final(&state, mac);
  // The 32-byte MAC becomes 64 hex characters; the extra byte holds the terminator, which the
  // returned string leaves out.
  char hex[2 * sizeof mac + 1];
  sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
  return std::string(hex, 2 * sizeof mac);
}

Result<std::string> get_machine_id(MachineIdSource& source) {
  auto id = source.system_id();
  if (!id) return Err("Failed to get machine ID: " + id.error());
  return machine_id_hmac(*id, build::kMachineIdKey);
}

}  // namespace quorvel::platform
