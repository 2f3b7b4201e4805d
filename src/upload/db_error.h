// Texts of operating-system errors as messages carry them: the system's
// message for the code, then " (os error N)".
#pragma once

#include "base/os_error.h"

namespace quorvel::upload {

using quorvel::os_error_text;

}  // namespace quorvel::upload
