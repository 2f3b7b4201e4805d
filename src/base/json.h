// The one JSON type of the core. Key order is part of the wire format, so every
// object is an ordered_json: members come out in the order they were set.
#pragma once

#include <nlohmann/json.hpp>

namespace quorvel {
using Json = nlohmann::ordered_json;
}  // namespace quorvel
