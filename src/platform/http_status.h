// Standard reason phrases of HTTP status codes, for texts that show a status
// the way users and the page expect it: "404 Not Found", "413 Payload Too Large",
// or "599 <unknown status code>" for a code without a standard phrase.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The standard phrase of `code`, or empty when it has none.
std::string_view http_reason_phrase(long code);

// "{code} {phrase}", or "{code} <unknown status code>".
std::string http_status_text(long code);

}  // namespace quorvel
