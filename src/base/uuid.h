// Random identifiers: a version-4 UUID in its lower-case hyphenated form (36
// characters), as recording sessions and upload entries are named. Any thread.
#pragma once

#include <string>

namespace quorvel {

// 122 random bits from the kernel's generator (the library's random device
// when the kernel's is unavailable).
std::string random_uuid_v4();

}  // namespace quorvel
