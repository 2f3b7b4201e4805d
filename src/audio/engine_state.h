// The recording engine's shared parts: the state record, the pending mixed
// samples, the level record, and the writer that orders chunk files. The
// engine, its worker thread and (for the mixer) the capture threads each
// hold shared references. Lock order: engine lock, then the state lock, then
// the chunk writer, then the pending-samples lock; the mixer and level locks
// are taken alone.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "audio/level.h"
#include "audio/recording_types.h"
#include "base/result.h"
#include "platform/audio/engine_env.h"

namespace quorvel::audio {

inline constexpr std::uint32_t DURATION_WARNING_SECONDS = 14100;

struct EngineState {
  std::optional<std::string> project_id;
  std::optional<std::string> session_id;
  std::chrono::nanoseconds paused_total{0};
  std::optional<MonoTime> started_at;
  std::optional<MonoTime> paused_at;
  std::optional<MonoTime> last_auto_save;
  // When the recording ended (stop, or captures that failed to start or
  // resume): its active time stops there.
  std::optional<MonoTime> ended_at;
  bool system_audio = false;
  RecordingStatus status = RecordingStatus::Idle;

  bool live() const { return is_live(status) && session_id.has_value(); }
};

// Active whole seconds at `now` (or at `ended_at`, when earlier): since start,
// minus completed pauses and the open one; 0 before start or when the pauses
// cover the span.
std::uint32_t elapsed_seconds(const EngineState& state, MonoTime now);

// A live recording ends with `status` (stopped, error) at `now`: an open
// pause is counted into the paused time, and the active time stops there.
void end_recording(EngineState& state, RecordingStatus status, MonoTime now);

// get_progress from a state record (thresholds 14100 and 14400 s; size
// estimate 375/128 KiB per second).
RecordingProgress progress_of(const EngineState& state, MonoTime now, std::int64_t unix_now_seconds);

struct SharedState {
  mutable std::shared_mutex lock;
  EngineState state;  // guarded by lock
};

struct SharedLevel {
  mutable std::shared_mutex lock;
  AudioLevel level;  // guarded by lock
};

// The mixed recording not yet in a chunk file (48 kHz interleaved stereo).
struct PendingSamples {
  mutable std::shared_mutex lock;
  std::vector<float> samples;  // guarded by lock
};

// Serializes the two chunk writers (the worker's automatic chunk and
// save_chunk / stop-for-recovery): each takes the pending samples, writes them
// under a name whose number is strictly above the last one, and on failure
// puts them back in front. So chunk files sort in the order of their audio and
// never replace each other, even within one millisecond.
class ChunkWriter {
 public:
  struct Written {
    std::size_t samples = 0;  // 0: nothing was pending
    std::filesystem::path path;
  };
  Result<Written, std::string> write_pending(PendingSamples& pending, const std::filesystem::path& folder,
                                             const std::string& session_id, EngineClock& clock);

 private:
  std::mutex lock_;
  std::int64_t last_ms_ = INT64_MIN;  // guarded by lock_
};

}  // namespace quorvel::audio
