/*
 * Formats an error code as its system text plus its number; errno values use the generic category.
 */
#include "base/os_error.h"

namespace quorvel {

std::string os_error_text(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

std::string os_error_text(int err) { return os_error_text(std::error_code(err, std::generic_category())); }

}  // namespace quorvel
