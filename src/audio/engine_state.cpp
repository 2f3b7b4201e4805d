/*
 * Derives the active recording time, its end, the progress report and ordered chunk writes from an
 * EngineState record and clock readings. elapsed_seconds is the base that end_recording's pause
 * folding and progress_of's warnings and size estimate rely on. ChunkWriter::write_pending moves
 * the pending mixed samples into a new chunk file, giving them back on failure.
 */
#include "audio/engine_state.h"

#include <fmt/format.h>

#include "audio/chunk_files.h"
#include "audio/durable_file.h"

namespace quorvel::audio {

std::uint32_t elapsed_seconds(const EngineState& state, MonoTime now) {
  if (!state.started_at) return 0;
  using std::chrono::nanoseconds;
  // A recording that ended (stopped, or its captures failed) counts no further.
  if (state.ended_at && *state.ended_at < now) now = *state.ended_at;
  // A clock reading before the start gives an empty span rather than a negative one.
  const nanoseconds span = now > *state.started_at ? now - *state.started_at : nanoseconds(0);
  nanoseconds paused = state.paused_total;
  // Example: start at 0 s, now 100 s, completed pauses 30 s, paused since 90 s: paused is 40 s,
  // giving 60.
  if (state.status == RecordingStatus::Paused && state.paused_at && now > *state.paused_at) {
    paused += now - *state.paused_at;
  }
  // Pauses that cover the whole span give 0, so the subtraction below is never negative.
  if (paused >= span) return 0;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(span - paused).count();
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(secs));
}

void end_recording(EngineState& state, RecordingStatus status, MonoTime now) {
  if (state.status == RecordingStatus::Paused && state.paused_at && now > *state.paused_at) {
    state.paused_total += now - *state.paused_at;  // the open pause stays uncounted
  }
  // The open pause is already folded into paused_total, so clearing paused_at keeps it from being
  // added again.
  state.paused_at.reset();
  state.ended_at = now;
  state.status = status;
}

RecordingProgress progress_of(const EngineState& state, MonoTime now, std::int64_t unix_now_seconds) {
  RecordingProgress p;
  const std::uint32_t s = elapsed_seconds(state, now);
  if (s >= MAX_RECORDING_SECONDS) {
    p.duration_warning = "Maximum recording duration reached";
  } else if (s >= DURATION_WARNING_SECONDS) {
    // Example: at s = 14100 this gives (14459 - 14100) / 60 = 359 / 60 = 5 in integer division.
    p.duration_warning = fmt::format("Recording will stop in about {} min", (14459 - s) / 60);
  }
  if (state.last_auto_save) {
    const auto since =
        now > *state.last_auto_save
            ? std::chrono::duration_cast<std::chrono::seconds>(now - *state.last_auto_save).count()
            : 0;
    // The monotonic age of the last save is taken back from the wall clock, so a later wall-clock
    // change does not shift it.
    p.last_auto_save_time = unix_now_seconds - since;
  }
  // Widened to 64 bits before multiplying; for example, 128 s gives 375 KiB.
  p.estimated_size_kb = static_cast<std::uint32_t>(static_cast<std::uint64_t>(s) * 375 / 128);
  p.duration = s;
  return p;
}

Result<ChunkWriter::Written, std::string> ChunkWriter::write_pending(PendingSamples& pending,
                                                                     const std::filesystem::path& folder,
                                                                     const std::string& session_id,
                                                                     EngineClock& clock) {
  // Held for the whole write so that two writers cannot interleave their taking and naming, and
  // chunk order follows audio order.
  std::lock_guard order(lock_);
  std::vector<float> taken;
  {
    std::unique_lock lock(pending.lock);
    // The samples are swapped out under the pending lock only, so the worker can keep appending
    // while the file is written.
    taken.swap(pending.samples);
  }
  if (taken.empty()) return Written{};
  // On failure the samples go back in front of what came meanwhile.
  auto put_back = [&](const std::string& error) -> Result<Written, std::string> {
    std::unique_lock lock(pending.lock);
    taken.insert(taken.end(), pending.samples.begin(), pending.samples.end());
    pending.samples.swap(taken);
    return Err(error);
  };
  // The folder may have been deleted since the last chunk: made anew.
  if (auto made = create_folder(folder); !made) return put_back(made.error());
  // Names strictly increase: with last_ms_ 1000 and the clock at 1000, 1001 is used. The first
  // write, while last_ms_ is still INT64_MIN, takes the clock as it is.
  std::int64_t ms = std::max(clock.unix_millis(), last_ms_ == INT64_MIN ? INT64_MIN : last_ms_ + 1);
  for (;;) {
    const auto path = folder / chunk_file_name(session_id, ms);
    bool exists = false;
    auto st = write_chunk_file(path, taken, &exists);
    if (st) {
      last_ms_ = ms;
      return Written{taken.size(), path};
    }
    // Any failure other than a name that is already taken gives the samples back and stops trying.
    if (!exists) return put_back(st.error());
    ++ms;  // a chunk of this millisecond exists already (another process run)
  }
}

}  // namespace quorvel::audio
