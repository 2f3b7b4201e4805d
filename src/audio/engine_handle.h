// The recording engine behind its reader-writer lock (the engine lock), the
// application's engine made at its first use, and the functions of the shell
// that work on it: the close guard, keeping a live recording at exit or window
// close, the start-up sweep of old recovery data and the audio-system probe.
// Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "audio/engine.h"

namespace quorvel::audio {

inline constexpr std::int64_t STALE_RECOVERY_MAX_AGE_SECS = 604800;

class EngineHandle : public std::enable_shared_from_this<EngineHandle> {
 public:
  // An engine with its lock; a device change restarts the microphone on a
  // short-lived thread that takes this handle's lock.
  static std::shared_ptr<EngineHandle> create(EngineDeps deps);

  std::shared_mutex& lock() { return lock_; }
  AudioEngine& engine() { return *engine_; }

 private:
  explicit EngineHandle(EngineDeps deps) : engine_(std::make_unique<AudioEngine>(std::move(deps))) {}
  std::shared_mutex lock_;
  std::unique_ptr<AudioEngine> engine_;
};

// The restart after a change of the default input device: takes the engine
// lock exclusively; a failure is logged and queued as a warning.
void microphone_restart(EngineHandle& handle);

// The application's engine, made from the deps the composition root chose at
// its first use (the recordings folder is created then) and kept from then on.
// Any thread.
class DeferredEngine {
 public:
  explicit DeferredEngine(EngineDeps deps) : deps_(std::move(deps)) {}
  std::shared_ptr<EngineHandle> handle();

 private:
  std::mutex lock_;
  std::optional<EngineDeps> deps_;        // guarded by lock_; gone once the engine exists
  std::shared_ptr<EngineHandle> handle_;  // guarded by lock_
};

// The close guard: true while a recording is live, and while a writer holds
// the engine (a stop that is encoding); never waits.
bool is_recording_active(EngineHandle& handle);

// Keeps a live recording as recovery data (reasons "app exit", "window
// closed"); only logs and reports its own failure.
void preserve_live_recording(EngineHandle& handle, std::string_view reason);

// Removes recovery data at least `max_age` seconds old (session files by
// their savedAt, chunks without a session file by their modification time).
void cleanup_stale_recovery_in(const std::filesystem::path& folder, std::int64_t max_age,
                               std::int64_t now_unix);
void cleanup_stale_recovery(std::int64_t max_age);

// The start-up check of the audio system is init_audio_system() in
// platform/audio/backend_selection.h.

}  // namespace quorvel::audio
