// Percent-encoding for the parts of a URL the core builds: form-encoded query
// names and values (application/x-www-form-urlencoded: a blank becomes "+"),
// and single path segments (every byte outside the unreserved set is escaped,
// "/" included, so a value can never change the request target).
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

std::string form_encode(std::string_view text);
std::string percent_encode_segment(std::string_view segment);

}  // namespace quorvel
