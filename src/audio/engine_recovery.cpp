// Crash recovery: offering a left-over session, recovering it into an Ogg
// file, dismissing it, and keeping a live recording on disk for later.
#include <fmt/format.h>

#include "audio/chunk_encoding.h"
#include "audio/chunk_files.h"
#include "audio/durable_file.h"
#include "audio/engine.h"
#include "audio/opus_encoder.h"
#include "audio/session_file.h"
#include "base/log.h"
#include "base/uuid.h"

namespace quorvel::audio {
namespace fs = std::filesystem;

namespace {
log::Logger engine_log() { return log::logger("quorvel_lib::audio::engine"); }
}  // namespace

// Reads only the engine's state record. An id equal to the live session's id is refused; any other
// id passes, even one with no files.
Status<AudioError> AudioEngine::ensure_not_live_session(const std::string& session_id) const {
  std::shared_lock lock(state_->lock);
  const EngineState& st = state_->state;
  if (is_live(st.status) && st.session_id == session_id)
    return Err(AudioError::unknown("This recording is still running"));
  return {};
}

// While this guard lives, the id sits in busy_sessions_, so recovery_info skips it; a null id
// marks nothing.
AudioEngine::BusySession::BusySession(AudioEngine& engine, std::optional<std::string> id)
    : engine_(engine), id_(std::move(id)) {
  if (!id_) return;
  std::lock_guard lock(engine_.snapshot_lock_);
  // Example: if an operation already marked "s1" and an inner step guards "s1" again, the insert
  // fails and this guard drops its id, so only the outer guard's destructor removes the mark.
  if (!engine_.busy_sessions_.insert(*id_).second) id_.reset();  // marked already: the outer guard unmarks
}

AudioEngine::BusySession::~BusySession() {
  if (!id_) return;
  std::lock_guard lock(engine_.snapshot_lock_);
  engine_.busy_sessions_.erase(*id_);
}

std::optional<RecoveryInfo> AudioEngine::recovery_info(
    const std::optional<std::string>& project_filter) const {
  // The live id and the busy set are copied under their locks first; the folder is then read with
  // no lock held.
  std::optional<std::string> live_id;
  {
    std::shared_lock lock(state_->lock);
    if (is_live(state_->state.status)) live_id = state_->state.session_id;
  }
  std::set<std::string> busy;
  {
    std::lock_guard lock(snapshot_lock_);
    busy = busy_sessions_;
  }
  auto names = list_dir_names(deps_.storage_dir);
  if (!names) return std::nullopt;
  std::optional<RecoveryInfo> best;
  for (const auto& name : *names) {
    if (!parse_session_file_name(name)) continue;
    auto text = read_whole_file(deps_.storage_dir / name);
    if (!text) continue;
    auto parsed = parse_session_file(*text);
    if (!parsed) continue;
    const SessionFile& f = parsed->file;
    // A session file without a project id matches any filter, and no filter matches every session.
    if (f.project_id && project_filter && *f.project_id != *project_filter) continue;
    if (!parsed->has_session_id || f.session_id == live_id || busy.count(f.session_id)) continue;
    const std::string prefix = fmt::format("chunk_{}_", f.session_id);
    std::uint32_t chunks = 0;
    // Chunks are counted by name prefix over the same listing. Example: session_x's file plus
    // chunk_x_1 and chunk_x_2 give 2; a session with no chunks is not offered.
    for (const auto& other : *names) chunks += other.starts_with(prefix) ? 1 : 0;
    if (chunks == 0) continue;
    // The newest saved_at wins; on a tie, the one found first in the listing stays.
    if (!best || f.saved_at > best->saved_at) {
      best = RecoveryInfo{f.session_id, f.project_id, f.duration, f.saved_at, chunks};
    }
  }
  return best;
}

Result<RecordingResult, AudioError> AudioEngine::recover_session(const std::string& session_id) {
  if (auto st = ensure_not_live_session(session_id); !st) return Err(st.error());
  // The mark is set after the live check and is removed by the guard on every return path, so the
  // session is hidden from recovery_info only while the encoding runs.
  const BusySession busy(*this, session_id);
  auto chunks = list_session_chunks(deps_.storage_dir, session_id);
  if (!chunks) return Err(chunks.error());
  if (chunks->empty()) return Err(AudioError::unknown("No recovery data found"));
  // A hidden ".partial" name with a random UUID; if the process dies, the start-up sweep removes
  // it unless a lock is held on it.
  const fs::path temp = deps_.storage_dir / fmt::format(".recovered_{}.ogg.partial", random_uuid_v4());
  auto sink = FileSink::create(temp);
  if (!sink) return Err(AudioError::recording_failed(sink.error()));
  OpusOggEncoder encoder(static_cast<std::int32_t>(OUTPUT_SAMPLE_RATE), 1, std::move(sink).value());
  auto stats = encode_chunk_files(*chunks, {}, encoder);
  if (!stats) return Err(stats.error());
  // If the chunks hold no samples, the result is an error and the session's files stay as they
  // were.
  if (stats->mono_samples == 0) return Err(AudioError::unknown("No recovery data found"));
  if (stats->unreadable > 0) {
    engine_log()->error("{} recovery chunk(s) unreadable while recovering {}", stats->unreadable, session_id);
  }
  auto size = encoder.finish_to_sink();
  if (!size) return Err(size.error());
  // Truncated to whole seconds: a sample count of 2.9 times OUTPUT_SAMPLE_RATE gives 2.
  const auto duration = static_cast<std::uint32_t>(stats->mono_samples / OUTPUT_SAMPLE_RATE);
  auto path = publish_output(temp, "recovered");
  if (!path) return Err(path.error());
  // The session's chunks and file are removed only after the final file exists, so any earlier
  // failure leaves the session recoverable.
  cleanup_session_files(deps_.storage_dir, session_id, "recover", *deps_.crash);
  engine_log()->info("Recovered session {} - duration: {}s", session_id, duration);
  RecordingResult result;
  result.data = to_utf8_lossy(path->native());
  result.metadata.duration = duration;
  // Reported as false whatever sources the original recording had.
  result.metadata.has_system_audio = false;
  result.metadata.file_size_bytes = *size;
  return result;
}

Status<AudioError> AudioEngine::dismiss_recovery(const std::string& session_id) {
  if (auto st = ensure_not_live_session(session_id); !st) return st;
  const BusySession busy(*this, session_id);
  if (auto st = delete_session_files(deps_.storage_dir, session_id); !st) return st;
  engine_log()->info("Dismissed recovery session {}", session_id);
  return {};
}

Result<bool, AudioError> AudioEngine::stop_for_recovery() {
  {
    std::shared_lock lock(state_->lock);
    // When nothing is live, the method returns false without touching keep-awake, the captures or
    // the state.
    if (!is_live(state_->state.status)) return false;
  }
  release_keep_awake();
  // The captures' last samples are mixed into the last chunk, not dropped.
  stop_captures_and_worker(true);
  std::optional<std::string> session_id, project_id;
  std::uint32_t duration;
  {
    std::shared_lock lock(state_->lock);
    session_id = state_->state.session_id;
    project_id = state_->state.project_id;
    duration = elapsed_seconds(state_->state, deps_.clock->now());
  }
  Status<AudioError> session_written;
  if (session_id) {
    std::size_t pending_count;
    {
      std::shared_lock lock(pending_->lock);
      pending_count = pending_->samples.size();
    }
    auto written = chunk_writer_->write_pending(*pending_, deps_.storage_dir, *session_id, *deps_.clock);
    // A failed last chunk is logged and reported, but the session file is still written, so the
    // earlier chunks stay recoverable.
    if (!written) {
      engine_log()->error("Could not save the last {} samples for recovery: {}", pending_count,
                          written.error());
      deps_.crash->capture_message(
          CrashLevel::Error, fmt::format("stop_for_recovery: last chunk write failed: {}", written.error()));
    }
    session_written =
        write_session_file(deps_.storage_dir, *session_id, project_id, duration, deps_.clock->unix_seconds());
  }
  {
    // The engine goes idle even when the writes failed, so a new recording can start; project_id
    // is left as it was.
    std::unique_lock lock(state_->lock);
    state_->state.status = RecordingStatus::Idle;
    state_->state.session_id.reset();
    state_->state.started_at.reset();
    state_->state.paused_at.reset();
  }
  {
    // The pending samples are cleared whether or not they were written.
    std::unique_lock lock(pending_->lock);
    pending_->samples.clear();
  }
  publish_snapshot();
  engine_log()->info("Recording stopped and kept for recovery ({}s)", duration);
  // Only a session-file failure comes back as an error; a failed chunk write alone still returns
  // true.
  if (!session_written) return Err(session_written.error());
  return true;
}

}  // namespace quorvel::audio
