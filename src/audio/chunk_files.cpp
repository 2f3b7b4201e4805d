/*
 * Builds and parses the names of a session's recovery files, and lists or removes those files in a
 * folder. Listing and deletion match raw name bytes and skip any name that is not valid UTF-8.
 * list_dir_names instead reports names lossily converted. parse_chunk_number is shared by the
 * file-name parser and list_session_chunks, which sorts by that number to give recording order.
 */
#include "audio/chunk_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "audio/durable_file.h"
#include "base/log.h"
#include "platform/file_system.h"

namespace quorvel::audio {
namespace fs = std::filesystem;

std::string chunk_file_name(std::string_view session_id, std::int64_t unix_ms) {
  return fmt::format("chunk_{}_{}.bin", session_id, unix_ms);
}
std::string session_file_name(std::string_view session_id) {
  return fmt::format("session_{}.json", session_id);
}
std::string session_temp_file_name(std::string_view session_id) {
  return fmt::format(".session_{}.json.tmp", session_id);
}

std::optional<std::int64_t> parse_chunk_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate as a negative number so INT64_MIN fits.
  std::int64_t value = 0;
  constexpr std::int64_t min = INT64_MIN;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int d = c - '0';
    // This overflow check runs before value*10 - d, and (min + d) / 10 rounds toward zero. For the
    // digits of 2^63 the last step has value -922337203685477580 against (min+8)/10 =
    // -922337203685477580, which passes and yields INT64_MIN. A final 9 gives a bound of
    // -922337203685477579 and is refused.
    if (value < (min + d) / 10) return std::nullopt;
    value = value * 10 - d;
  }
  if (!negative) {
    // Without '-', the magnitude 2^63 has no positive int64 value, so only that one input is
    // refused here; with '-' it returns INT64_MIN below.
    if (value == min) return std::nullopt;
    return -value;
  }
  return value;
}

std::optional<ChunkFileName> parse_chunk_file_name(std::string_view name) {
  constexpr std::string_view prefix = "chunk_", suffix = ".bin";
  if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) {
    return std::nullopt;
  }
  const std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // The name is split at the last '_' so a session id may contain underscores: "chunk_a_b_7.bin"
  // gives session "a_b" and number 7. A cut at 0 would leave an empty session, which is refused.
  const auto cut = middle.rfind('_');
  if (cut == std::string_view::npos || cut == 0) return std::nullopt;
  auto number = parse_chunk_number(middle.substr(cut + 1));
  if (!number) return std::nullopt;
  return ChunkFileName{middle.substr(0, cut), *number};
}

Result<std::vector<std::string>, std::string> list_dir_names(const fs::path& folder) {
  auto paths = platform::posix_file_system().list_folder(folder);
  if (!paths) return Err(os_error_text(paths.error()));
  std::vector<std::string> names;
  names.reserve(paths->size());
  for (const auto& p : *paths) names.push_back(to_utf8_lossy(p.filename().native()));
  return names;
}

Status<std::string> write_chunk_file(const fs::path& path, std::span<const float> samples, bool* exists) {
  // The chunk format is little-endian; so is every machine this builds for.
  static_assert(std::endian::native == std::endian::little);
  return write_new_file(path, samples.data(), samples.size_bytes(), exists);
}

namespace {
// Raw names of a folder (invalid UTF-8 kept as is, for matching rules that
// refuse such names); the error is the system's text.
Result<std::vector<fs::path>, std::string> list_paths(const fs::path& folder) {
  auto paths = platform::posix_file_system().list_folder(folder);
  if (!paths) return Err(os_error_text(paths.error()));
  return std::move(paths).value();
}
}  // namespace

Result<std::vector<fs::path>, AudioError> list_session_chunks(const fs::path& folder,
                                                              std::string_view session_id) {
  auto paths = list_paths(folder);
  if (!paths) return Err(AudioError::unknown(paths.error()));
  const std::string prefix = fmt::format("chunk_{}_", session_id);
  std::vector<std::pair<std::int64_t, fs::path>> chunks;
  for (auto& p : *paths) {
    const std::string name = p.filename().native();
    if (!is_valid_utf8(name)) continue;
    if (!name.starts_with(prefix) || !name.ends_with(".bin")) continue;
    // This check keeps the subtraction below from wrapping. An empty middle, as in
    // "chunk_{id}_.bin", is then refused by parse_chunk_number.
    if (name.size() < prefix.size() + 4) continue;
    auto middle = std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - 4);
    // A file counts only if its whole middle is a chunk number. With session "a",
    // "chunk_a_b_7.bin" has middle "b_7" and is left out.
    if (auto n = parse_chunk_number(middle)) chunks.emplace_back(*n, std::move(p));
  }
  // stable_sort keeps listing order among equal numbers, such as "5" and "+5".
  std::stable_sort(chunks.begin(), chunks.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<fs::path> out;
  out.reserve(chunks.size());
  for (auto& c : chunks) out.push_back(std::move(c.second));
  return out;
}

Status<AudioError> delete_session_files(const fs::path& folder, std::string_view session_id) {
  auto paths = list_paths(folder);
  if (!paths)
    return Err(
        AudioError::recording_failed(fmt::format("read recordings dir for cleanup: {}", paths.error())));
  const std::string chunk_prefix = fmt::format("chunk_{}_", session_id);
  const std::string session_name = session_file_name(session_id);
  std::vector<std::string> failures;
  for (const auto& p : *paths) {
    const std::string name = p.filename().native();
    if (!is_valid_utf8(name)) continue;
    if (!name.starts_with(chunk_prefix) && name != session_name) continue;
    std::error_code ec;
    // remove returns false with no error when the file is already gone. That case is reported as
    // "no such file" so every failure carries a system text.
    if (!fs::remove(p, ec) || ec) {
      if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
      failures.push_back(fmt::format("{}: {}", to_utf8_lossy(p.native()), os_error_text(ec)));
    }
  }
  if (!failures.empty()) {
    return Err(AudioError::recording_failed(
        fmt::format("failed to delete {} recovery file(s): {}", failures.size(), fmt::join(failures, "; "))));
  }
  return {};
}

void cleanup_session_files(const fs::path& folder, std::string_view session_id, std::string_view reason,
                           CrashReporter& reporter) {
  auto st = delete_session_files(folder, session_id);
  if (st) return;
  // The files stay behind, and the error goes both to the log and to the crash reporter, tagged
  // with the reason.
  const std::string text = st.error().display();
  log::logger("quorvel_lib::audio::engine")->error("Recovery cleanup failed ({}): {}", reason, text);
  reporter.capture_message(CrashLevel::Error,
                           fmt::format("recovery chunk cleanup failed ({}): {}", reason, text));
}

}  // namespace quorvel::audio
