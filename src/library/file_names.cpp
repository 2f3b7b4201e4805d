/*
 * Sanitizes file names by decoding them to code points and running passes in order: strip
 * forbidden characters, trim dots and white space, cap the length while keeping a short extension,
 * and prefix "_" to device names. Invalid UTF-8 decodes to kLibraryReplacement in every pass. The
 * file also splits names into stem and extension, and UniqueNameCandidates yields the name and
 * then numbered variants from those parts.
 */
#include "library/file_names.h"

#include <array>

#include "library/text.h"

namespace quorvel::library {

namespace {

bool is_forbidden(char32_t c) {
  // This covers the C0 controls and the range from DEL through the C1 controls.
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case U'"':
    case U'*':
    case U'/':
    case U':':
    case U'<':
    case U'>':
    case U'?':
    case U'\\':
    case U'|':
      return true;
    default:
      return false;
  }
}

// The UTF-8 length of one code point: 0x7F takes 1 byte, 0x7FF takes 2, 0xFFFF takes 3, and
// anything above takes 4.
std::size_t utf8_len(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

std::size_t utf8_len(std::u32string_view s) {
  std::size_t n = 0;
  for (char32_t c : s) n += utf8_len(c);
  return n;
}

// The first characters of `s`: at most `max_chars` of them and `max_bytes` of UTF-8.
std::u32string head(std::u32string_view s, std::size_t max_chars, std::size_t max_bytes) {
  std::u32string out;
  std::size_t bytes = 0;
  for (char32_t c : s) {
    // The loop stops at the first character that does not fit rather than skipping it, so the
    // result is always a prefix.
    if (out.size() >= max_chars || bytes + utf8_len(c) > max_bytes) break;
    out.push_back(c);
    bytes += utf8_len(c);
  }
  return out;
}

void trim_end_white_space(std::u32string& s) {
  while (!s.empty() && is_white_space(s.back())) s.pop_back();
}

// Expects an already upper-cased text. Only COM1-COM9 and LPT1-LPT9 match; "COM0" and "COM10" do
// not.
bool is_reserved_device_name(std::string_view upper) {
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  for (auto r : kPlain) {
    if (upper == r) return true;
  }
  if (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT"))) {
    return upper[3] >= '1' && upper[3] <= '9';
  }
  return false;
}

}  // namespace

std::string strip_forbidden_chars(std::string_view name) {
  std::u32string out;
  for (char32_t c : decode_utf8(name, kLibraryReplacement)) {
    if (!is_forbidden(c)) out.push_back(c);
  }
  return encode_utf8(out);
}

std::string trim_spaces_and_dots(std::string_view name) {
  std::u32string cps = decode_utf8(name, kLibraryReplacement);
  auto trimmed = [](char32_t c) { return c == U'.' || is_white_space(c); };
  std::size_t b = 0, e = cps.size();
  while (b < e && trimmed(cps[b])) ++b;
  while (e > b && trimmed(cps[e - 1])) --e;
  // For example, " ..report. " becomes "report".
  return encode_utf8(std::u32string_view(cps).substr(b, e - b));
}

std::string sanitize_file_name(std::string_view name) {
  // Stripping runs before trimming, so "x:." loses ':' first and then its trailing dot, giving
  // "x".
  std::u32string cps = decode_utf8(trim_spaces_and_dots(strip_forbidden_chars(name)), kLibraryReplacement);
  if (cps.empty()) return std::string(FALLBACK_FILE_NAME);

  // Either cap triggers cutting. For example, 100 three-byte characters are under 120 characters
  // but 300 bytes.
  if (cps.size() > MAX_FILE_NAME_CHARS || utf8_len(cps) > MAX_FILE_NAME_BYTES) {
    const std::size_t dot = cps.rfind(U'.');
    // The '.' counts toward the 10 bytes, so ".mp3" (4 bytes) is kept. A longer tail after the
    // last dot is cut along with the rest. Leading dots were trimmed, so dot is never 0 here.
    if (dot != std::u32string::npos &&
        utf8_len(std::u32string_view(cps).substr(dot)) <= MAX_KEPT_EXTENSION_BYTES) {
      const std::u32string ext = cps.substr(dot);
      // The stem gets whatever the extension leaves of both caps, so stem plus extension fits
      // within 120 characters and 240 bytes.
      std::u32string stem = head(std::u32string_view(cps).substr(0, dot), MAX_FILE_NAME_CHARS - ext.size(),
                                 MAX_FILE_NAME_BYTES - utf8_len(ext));
      // This keeps a cut from leaving names like "notes .mp3".
      trim_end_white_space(stem);
      cps = stem + ext;
    } else {
      cps = head(cps, MAX_FILE_NAME_CHARS, MAX_FILE_NAME_BYTES);
      trim_end_white_space(cps);
    }
  }

  std::string result = encode_utf8(cps);
  // The device check uses the text before the first '.', trimmed and upper-cased in ASCII. So
  // "con.txt", "Con .tar.gz" and "nul" all match.
  std::string base = trim_white_space(result.substr(0, result.find('.')));
  for (char& c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // For example, "con.txt" becomes "_con.txt".
  if (is_reserved_device_name(base)) result.insert(0, "_");
  return result;
}

std::optional<std::string> name_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A leading dot is not an extension: ".bashrc" has none, and name_stem returns it whole.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

std::string name_stem(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot));
}

UniqueNameCandidates::UniqueNameCandidates(std::string_view name)
    : name_(name), stem_(name_stem(name)), extension_(name_extension(name)) {
  // Only the stem falls back. The first candidate is still name_ exactly as given.
  if (stem_.empty() || !is_valid_utf8(stem_)) stem_ = std::string(FALLBACK_FILE_NAME);
}

std::optional<std::string> UniqueNameCandidates::next() {
  // The first call yields the name unchanged; after that, numbered variants follow.
  if (!name_given_) {
    name_given_ = true;
    return name_;
  }
  if (next_counter_ >= kCounterLimit) return std::nullopt;
  // Counters run from 1 to 999, so "report.pdf" yields "report (1).pdf" up to "report (999).pdf",
  // and then none.
  std::string out = stem_ + " (" + std::to_string(next_counter_++) + ")";
  if (extension_) out += "." + *extension_;
  return out;
}

UniqueNameCandidates unique_name_candidates(std::string_view name) { return UniqueNameCandidates(name); }

}  // namespace quorvel::library
