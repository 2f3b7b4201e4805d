// File names that the program gives to files for the user: a sanitizer that
// makes any text a name Windows (and this system) accepts, and the unique
// candidates "name", "stem (1).ext", ... "stem (999).ext" that the create-new
// writers try in order. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::library {

inline constexpr std::size_t MAX_FILE_NAME_CHARS = 120;
// Names are also capped in UTF-8 bytes: 255 bytes is this system's limit per
// name, and the counter " (999)", the "_" prefix and the minutes temporary
// name ".{}.tmp" must still fit around a sanitized name.
inline constexpr std::size_t MAX_FILE_NAME_BYTES = 240;
inline constexpr std::size_t MAX_KEPT_EXTENSION_BYTES = 10;  // leading '.' included
inline constexpr std::string_view FALLBACK_FILE_NAME = "quorvel-export";

// Drops U+0000-U+001F, U+007F-U+009F and " * / : < > ? \ |.
std::string strip_forbidden_chars(std::string_view name);
// Trims Unicode white space and '.' at both ends.
std::string trim_spaces_and_dots(std::string_view name);
// Both of the above, the fallback name when nothing is left, the length caps
// (keeping a short extension), and "_" before a reserved device name
// (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9). Never empty.
std::string sanitize_file_name(std::string_view name);

// The 1000 candidate names for one name, in order.
class UniqueNameCandidates {
 public:
  explicit UniqueNameCandidates(std::string_view name);
  // The next candidate, or none after the last.
  std::optional<std::string> next();

  const std::string& stem() const { return stem_; }
  const std::optional<std::string>& extension() const { return extension_; }

 private:
  std::string name_;
  std::string stem_;
  std::optional<std::string> extension_;  // without its dot
  bool name_given_ = false;
  std::uint32_t next_counter_ = 1;
  static constexpr std::uint32_t kCounterLimit = 1000;  // exclusive
};

UniqueNameCandidates unique_name_candidates(std::string_view name);

// The extension of a file name: the text after the last '.', present only
// when that '.' is not the first character.
std::optional<std::string> name_extension(std::string_view name);
// The name without that extension.
std::string name_stem(std::string_view name);

}  // namespace quorvel::library
