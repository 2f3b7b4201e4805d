// RFC 3339 times in UTC, written by one formatter only so that SQL compares and
// sorts them as text. The fraction of a second is left out when it is zero,
// else written with 3, 6 or 9 digits, the fewest that hold it exactly. The
// database writes the offset "+00:00", the JSON forms "Z".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/upload_types.h"

namespace quorvel::store {

enum class UtcSuffix { PlusZero, Z };

std::string format_rfc3339(TimePoint t, UtcSuffix suffix);

// Reads what format_rfc3339 writes (either suffix), and any RFC 3339 time with
// a numeric offset; none when the text is not such a time.
std::optional<TimePoint> parse_rfc3339(std::string_view text);

// The time text of every time column of the database: "+00:00".
std::string db_time(TimePoint t);

}  // namespace quorvel::store
