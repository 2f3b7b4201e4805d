#include "library/minutes.h"

#include <blake3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <span>

#include "library/file_names.h"
#include "library/recordings.h"
#include "library/text.h"
#include "library/unique_files.h"
#include "platform/file_system.h"

namespace quorvel::library {

namespace fs = std::filesystem;

namespace {

// Two saves (of one meeting or of two) never interleave: an in-place rewrite
// goes through a temporary name that they would share.
std::mutex& minutes_mutex() {
  static std::mutex m;
  return m;
}

std::string minutes_write_failed(const fs::path& temporary, const std::error_code& ec) {
  (void)platform::posix_file_system().remove(temporary);
  return "Could not save the minutes: " + os_error_text(ec);
}

// The whole file, when `path` names a regular file. Opened without following
// a link and without blocking, so a pipe, device or folder put in the minutes'
// place counts as absent instead of hanging the save (which holds the lock
// every save waits for).
std::optional<std::string> read_whole(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  FileHandle file(fd);
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string data;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(file.fd(), buffer, sizeof buffer);
    if (n == 0) return data;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    data.append(buffer, static_cast<std::size_t>(n));
  }
}

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Writes `contents` to the temporary name (a leftover of an interrupted save
// removed first; created new, never through a link, flushed) and renames it
// over `target`. A folder that cannot be synced costs only durability.
Status<> replace_in_place(const fs::path& temporary, const fs::path& target, std::string_view contents) {
  auto st = platform::posix_file_system().replace_atomically(temporary, target, contents,
                                                             {.mode = 0666, .remove_leftover_first = true});
  if (!st && !st.error().only_folder_sync) return Err(minutes_write_failed(temporary, st.error().code));
  return {};
}

}  // namespace

std::string blake3_hex(std::string_view bytes) {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  blake3_hasher_update(&hasher, bytes.data(), bytes.size());
  std::uint8_t out[BLAKE3_OUT_LEN];
  blake3_hasher_finalize(&hasher, out, BLAKE3_OUT_LEN);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * BLAKE3_OUT_LEN);
  for (std::uint8_t b : out) {
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 0xF]);
  }
  return hex;
}

std::string local_date_text(WallTime t) {
  const std::time_t secs =
      std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          std::chrono::floor<std::chrono::seconds>(t)));
  std::tm tm{};
  localtime_r(&secs, &tm);
  char buf[32];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return std::string(buf, n);
}

Result<fs::path> write_meeting_markdown(store::Store& db, const WallClock& clock, const fs::path& folder,
                                        std::string_view meeting_id, std::string_view stem,
                                        std::string_view contents) {
  std::lock_guard lock(minutes_mutex());
  const std::string hash = blake3_hex(contents);
  auto note = db.minutes_notes().get_vault_note(meeting_id);
  if (!note) return Err(note.error().display());

  std::string name = std::string(stem) + ".md";
  if (note->has_value()) {
    const fs::path note_path((*note)->file_path);
    std::optional<std::string> present;
    if (note_path.has_parent_path() && note_path.parent_path() == folder) present = read_whole(note_path);
    if (present) {
      if (blake3_hex(*present) == (*note)->md_hash) {
        const fs::path temporary = folder / ("." + file_name_text(note_path) + ".tmp");
        if (auto st = replace_in_place(temporary, note_path, contents); !st) return Err(st.error());
        auto saved = db.minutes_notes().upsert_vault_note(meeting_id, (*note)->file_path, hash);
        if (!saved) return Err(saved.error().display());
        return note_path;
      }
      name = std::string(stem) + " (updated " + local_date_text(clock.now()) + ").md";
    }
  }

  auto written = write_unique_file(folder, sanitize_file_name(name), bytes_of(contents));
  if (!written) return Err(std::move(written).error());
  auto saved = db.minutes_notes().upsert_vault_note(meeting_id, path_text(*written), hash);
  if (!saved) return Err(saved.error().display());
  return *written;
}

Result<std::string> save_meeting_markdown(store::Store& db, const WallClock& clock,
                                          std::string_view meeting_id, std::string_view suggested_stem,
                                          std::string_view contents) {
  auto folder = ensure_recordings_folder();
  if (!folder) return Err(std::move(folder).error());
  std::string stem;
  if (auto row = db.local_recordings().get_local_recording(meeting_id); row && row->has_value()) {
    stem = name_stem(file_name_text(fs::path((*row)->file_path)));
  }
  if (stem.empty()) stem = sanitize_file_name(suggested_stem);
  auto written = write_meeting_markdown(db, clock, *folder, meeting_id, stem, contents);
  if (!written) return Err(std::move(written).error());
  return path_text(*written);
}

}  // namespace quorvel::library
