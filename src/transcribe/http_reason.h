// Status lines as the download reports a refused request: "404 Not Found",
// or "599 <unknown status code>" for a code without a standard reason phrase.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::transcribe {

// The standard reason phrase of `code`, or empty when it has none.
std::string_view http_reason(long code);

// "{code} {reason}"
std::string http_status_line(long code);

}  // namespace quorvel::transcribe
