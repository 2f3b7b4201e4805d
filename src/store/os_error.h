// Texts of operating-system errors as messages carry them: the system's
// message for the code, then " (os error N)".
#pragma once

#include <string>
#include <system_error>

namespace quorvel::store {

inline std::string os_error_text(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

}  // namespace quorvel::store
