/*
 * Wraps the recording engine in a handle with a reader-writer lock and provides the shell-side
 * helpers that use that lock. create gives the engine a device-change hook that starts a detached
 * thread, which holds only a weak reference to the handle and takes the lock exclusively through
 * microphone_restart. DeferredEngine builds the handle once, under its own mutex. The close guard
 * takes the lock shared without waiting, and preserve_live_recording takes it exclusively to turn
 * a live recording into recovery data. cleanup_stale_recovery_in sweeps the recordings folder in
 * three passes: orphaned chunks by modification time, unfinished ".partial" outputs, then stale
 * sessions by their saved time.
 */
#include "audio/engine_handle.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "audio/chunk_files.h"
#include "audio/durable_file.h"
#include "audio/ogg_writer.h"
#include "audio/recordings_dir.h"
#include "audio/session_file.h"
#include "base/log.h"
#include "platform/file_system.h"

namespace quorvel::audio {
namespace fs = std::filesystem;

namespace {
log::Logger audio_log() { return log::logger("quorvel_lib::audio"); }
log::Logger engine_log() { return log::logger("quorvel_lib::audio::engine"); }
}  // namespace

std::shared_ptr<EngineHandle> EngineHandle::create(EngineDeps deps) {
  std::shared_ptr<EngineHandle> handle(new EngineHandle(std::move(deps)));
  // The hook captures a weak reference so that the engine, which the handle owns, does not keep
  // its own handle alive; once the handle is gone, a pending restart does nothing.
  std::weak_ptr<EngineHandle> weak = handle;
  handle->engine().set_microphone_restart_requester([weak] {
    // A detached thread: the worker never waits for it, and it holds the
    // handle only while it runs.
    try {
      std::thread([weak] {
        if (auto h = weak.lock()) microphone_restart(*h);
      }).detach();
    } catch (const std::system_error& e) {
      engine_log()->warn("Could not start the microphone restart: {}", e.what());
    }
  });
  return handle;
}

void microphone_restart(EngineHandle& handle) {
  Status<AudioError> result;
  {
    std::unique_lock lock(handle.lock());
    result = handle.engine().restart_microphone();
  }
  if (!result) {
    const std::string text = result.error().display();
    engine_log()->warn("Microphone restart after device change failed: {}", text);
    handle.engine().warnings().push("Microphone restart failed: " + text);
  }
}

std::shared_ptr<EngineHandle> DeferredEngine::handle() {
  std::lock_guard lock(lock_);
  // The check and the creation both happen under lock_, so threads that arrive together for the
  // first time all get the same engine.
  if (!handle_) {
    handle_ = EngineHandle::create(std::move(*deps_));
    deps_.reset();
  }
  return handle_;
}

bool is_recording_active(EngineHandle& handle) {
  // If a writer holds the lock (a start, stop or restart), this answers "active" instead of
  // blocking the window close.
  std::shared_lock lock(handle.lock(), std::try_to_lock);
  if (!lock.owns_lock()) return true;  // busy changing state, e.g. a stop encoding
  return is_live(handle.engine().status());
}

void preserve_live_recording(EngineHandle& handle, std::string_view reason) {
  std::unique_lock lock(handle.lock());
  auto kept = handle.engine().stop_for_recovery();
  // There are three outcomes: true (kept) is logged, false (nothing was live) is silent, and an
  // error is both logged and sent to the crash reporter.
  if (kept && *kept) {
    audio_log()->info("Live recording kept for recovery ({})", reason);
  } else if (!kept) {
    const std::string text = kept.error().display();
    audio_log()->error("Could not keep the live recording for recovery ({}): {}", reason, text);
    handle.engine().crash_reporter().capture_message(
        CrashLevel::Error, fmt::format("preserve_live_recording failed ({}): {}", reason, text));
  }
}

namespace {
// Removes every "chunk_{id}_*" and "session_{id}.json"; failures are ignored.
void remove_session_quietly(platform::FileSystem& files, const fs::path& folder, const std::string& id) {
  auto paths = files.list_folder(folder);
  if (!paths) return;
  const std::string chunk_prefix = fmt::format("chunk_{}_", id);
  const std::string session_name = session_file_name(id);
  for (const auto& path : *paths) {
    const std::string name = path.filename().native();
    // Names that are not valid UTF-8 are skipped and so never removed.
    if (!is_valid_utf8(name)) continue;
    if (name.starts_with(chunk_prefix) || name == session_name) (void)files.remove(path);
  }
}
}  // namespace

void cleanup_stale_recovery_in(const fs::path& folder, std::int64_t max_age, std::int64_t now) {
  platform::FileSystem& files = platform::posix_file_system();
  // This listing is reused by the second and third passes; a failed listing ends the sweep with
  // nothing removed.
  auto first = list_dir_names(folder);
  if (!first) return;

  // Orphaned chunks: no session file of theirs, judged by modification time.
  if (auto names = list_dir_names(folder)) {
    // Example: if "session_a.json" exists, chunks of session a are kept whatever their age, while
    // chunks of a session b with no session file are judged by their age.
    std::set<std::string, std::less<>> sessions;
    for (const auto& n : *names) {
      if (auto session = parse_session_file_name(n)) sessions.emplace(*session);
    }
    for (const auto& n : *names) {
      auto chunk = parse_chunk_file_name(n);
      if (!chunk || sessions.contains(chunk->session_id)) continue;
      const fs::path path = folder / n;
      std::error_code ec;
      const auto mtime = fs::last_write_time(path, ec);
      if (ec) continue;
      const auto sys = std::chrono::file_clock::to_sys(mtime);
      const auto mtime_s = std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
      // Files dated before the Unix epoch are skipped rather than aged.
      if (sys.time_since_epoch().count() < 0) continue;
      const std::int64_t age = now - mtime_s;
      // Example: with max_age 604800 and a chunk written 259200 s ago, the age is below the limit
      // and the chunk is kept.
      if (age < max_age) continue;
      if (std::error_code removed = files.remove(path); !removed) {
        engine_log()->info("Removed orphaned recovery chunk {}", to_utf8_lossy(path.native()));
      } else {
        engine_log()->warn("Could not remove orphaned recovery chunk {}: {}", to_utf8_lossy(path.native()),
                           os_error_text(removed));
      }
    }
  }

  // Output files a stop or recovery was still writing when its process died
  // (".recording_*.ogg.partial", ".recovered_*.ogg.partial"): removed at once
  // unless a live operation still writes them (it holds the file's lock).
  // Nothing is lost: the session's chunks stay until a final file exists.
  for (const auto& n : *first) {
    if (!n.ends_with(".ogg.partial") || !(n.starts_with(".recording_") || n.starts_with(".recovered_")))
      continue;
    const fs::path path = folder / n;
    // A held lock means a stop or recovery, in this process or another, is still writing the file.
    if (files.is_locked(path)) continue;
    if (!files.remove(path))
      engine_log()->info("Removed unfinished recording file {}", to_utf8_lossy(path.native()));
  }

  // Stale sessions, by the savedAt inside the file.
  for (const auto& n : *first) {
    if (!parse_session_file_name(n)) continue;
    auto text = read_whole_file(folder / n);
    if (!text) continue;
    auto parsed = parse_session_file(*text);
    if (!parsed || !parsed->has_session_id) continue;
    std::int64_t age;
    // When now minus saved_at overflows, a hugely negative saved_at gives INT64_MAX, so the
    // session is removed, and a hugely positive one gives INT64_MIN, so it is kept.
    if (__builtin_sub_overflow(now, parsed->file.saved_at, &age)) {
      age = parsed->file.saved_at < 0 ? INT64_MAX : INT64_MIN;  // saved at a time no clock reaches
    }
    if (age < max_age) continue;
    // Removal uses the session id read from inside the file, not the one parsed from its name.
    remove_session_quietly(files, folder, parsed->file.session_id);
    engine_log()->info("Cleaned up stale recovery session {} ({}s old)", parsed->file.session_id, age);
  }
}

void cleanup_stale_recovery(std::int64_t max_age) {
  // Wall-clock Unix seconds, the same scale as saved_at and as file modification times converted
  // to system time.
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  cleanup_stale_recovery_in(recordings_dir(), max_age, now);
}

}  // namespace quorvel::audio
