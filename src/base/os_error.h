// Operating-system errors as every message carries them: the system's text
// for the code, then " (os error N)".
#pragma once

#include <string>
#include <system_error>

namespace quorvel {

std::string os_error_text(const std::error_code& ec);
std::string os_error_text(int err);  // an errno value

}  // namespace quorvel
