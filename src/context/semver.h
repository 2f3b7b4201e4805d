// SemVer: a semantic version (major.minor.patch, optional pre-release and
// build parts), as the application's version is held and as the updater
// compares versions. Pure value type.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::context {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // "beta.1", empty for a release
  std::string build;  // build metadata; ignored by comparisons

  // "1.1.3", "2.0.0-rc.1+abc"; an optional leading "v" is accepted. None for
  // anything else (missing parts, leading zeros, empty identifiers).
  static std::optional<SemVer> parse(std::string_view text);
  std::string to_string() const;

  // Precedence of semantic versioning: numbers, then a pre-release sorts
  // before its release, identifiers compared numerically or as text.
  std::strong_ordering operator<=>(const SemVer& other) const;
  bool operator==(const SemVer& other) const { return (*this <=> other) == 0; }
};

}  // namespace quorvel::context
