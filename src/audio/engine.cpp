/*
 * Runs one recording session. start creates the session and its recovery session file, starts
 * microphone and system captures feeding a shared mixer, and spawns a worker. That worker gets the
 * shared state, mixer, level, pending buffer and chunk writer. pause and resume stop and restart
 * the captures and worker. stop encodes the chunk files plus the pending tail into an Ogg Opus
 * file under a fresh name, then removes the recovery files. The capture handles and worker_ are
 * changed without a lock, so the calls that change them rely on the caller running them one at a
 * time.
 */
#include "audio/engine.h"

#include <fmt/format.h>

#include <system_error>

#include "audio/chunk_encoding.h"
#include "audio/chunk_files.h"
#include "audio/durable_file.h"
#include "audio/opus_encoder.h"
#include "audio/session_file.h"
#include "base/log.h"
#include "base/uuid.h"
#include "platform/file_system.h"

namespace quorvel::audio {
namespace fs = std::filesystem;

namespace {
log::Logger engine_log() { return log::logger("quorvel_lib::audio::engine"); }
}  // namespace

std::optional<std::uint64_t> StatvfsFreeSpace::available_bytes(const fs::path& path) {
  auto free = platform::posix_file_system().free_space(path);
  if (!free) return std::nullopt;
  return *free;
}

// Every missing dependency gets a default, so later code uses deps_ members without null checks. A
// storage folder that cannot be created here is only logged; start tries again and refuses to
// record if it still fails.
AudioEngine::AudioEngine(EngineDeps deps) : deps_(std::move(deps)) {
  if (!deps_.warnings) deps_.warnings = &audio_warnings();
  if (!deps_.crash) deps_.crash = std::make_shared<NullCrashReporter>();
  if (!deps_.keep_awake) deps_.keep_awake = std::make_shared<UnavailableSleepInhibitor>();
  if (!deps_.free_space) deps_.free_space = std::make_shared<StatvfsFreeSpace>();
  if (!deps_.clock) deps_.clock = std::make_shared<SystemClock>();
  if (!deps_.sleeper) deps_.sleeper = std::make_shared<SystemSleeper>();
  if (!deps_.backend) deps_.backend = std::make_shared<NoDeviceBackend>();
  mixer_->mixer.jitter_allowance = deps_.limits.mix_jitter_allowance_samples;
  std::error_code ec;
  fs::create_directories(deps_.storage_dir, ec);
  if (ec) engine_log()->warn("Failed to create storage directory: {}", os_error_text(ec));
}

// Stops captures and worker without mixing a tail, then drops the sleep inhibitor; nothing is
// written to disk here.
AudioEngine::~AudioEngine() {
  stop_captures_and_worker(false);
  release_keep_awake();
}

// Each worker copies the requester when it is spawned, so a new one reaches a running worker only
// at the next start or resume.
void AudioEngine::set_microphone_restart_requester(std::function<void()> request) {
  std::lock_guard lock(restart_lock_);
  request_restart_ = std::move(request);
}

RecordingStatus AudioEngine::status() const {
  std::shared_lock lock(state_->lock);
  return state_->state.status;
}

bool AudioEngine::system_audio() const {
  std::shared_lock lock(state_->lock);
  return state_->state.system_audio;
}

AudioLevel AudioEngine::level() const {
  std::shared_lock lock(level_->lock);
  return level_->level;
}

EngineState AudioEngine::snapshot() const {
  std::lock_guard lock(snapshot_lock_);
  return snapshot_;
}

// Reads only the snapshot, so it takes snapshot_lock_ and never waits on state_->lock.
RecordingProgress AudioEngine::progress_from_snapshot() const {
  return progress_of(snapshot(), deps_.clock->now(), deps_.clock->unix_seconds());
}

// The state is copied under its shared lock, which is released before snapshot_lock_ is taken, so
// the two locks are never held together.
void AudioEngine::publish_snapshot() {
  EngineState copy;
  {
    std::shared_lock lock(state_->lock);
    copy = state_->state;
  }
  std::lock_guard lock(snapshot_lock_);
  snapshot_ = std::move(copy);
}

// Callbacks are built from the shared mixer_; the system one also gets system_signal_seen_, which
// stop reads to decide has_system_audio.
std::unique_ptr<CaptureHandle> AudioEngine::new_capture(CaptureSource source) {
  auto handle = std::make_unique<CaptureHandle>(source, deps_.backend, deps_.sleeper, *deps_.warnings);
  if (source == CaptureSource::Microphone) {
    handle->set_callback(microphone_sample_callback(mixer_));
  } else {
    handle->set_callback(system_sample_callback(mixer_, system_signal_seen_));
  }
  return handle;
}

// Sources are registered in the mixer before any capture starts. A failed start returns at once: a
// failing microphone leaves system audio unstarted, and a failing system capture leaves the new
// microphone running, so callers clean up through fail_capture_start.
Status<AudioError> AudioEngine::start_platform_captures(bool microphone, bool include_system) {
  {
    std::lock_guard lock(mixer_->lock);
    if (microphone) register_source(mixer_->mixer, MICROPHONE_KEY);
    if (include_system) register_source(mixer_->mixer, SYSTEM_KEY);
  }
  if (microphone) {
    // An earlier handle is stopped and joined before its replacement starts, so two captures never
    // feed the same source.
    if (microphone_capture_) {
      microphone_capture_->stop();
      microphone_capture_.reset();
    }
    auto capture = new_capture(CaptureSource::Microphone);
    if (auto st = capture->start(); !st) return st;
    microphone_capture_ = std::move(capture);
  }
  if (include_system) {
    if (system_capture_) {
      system_capture_->stop();
      system_capture_.reset();
    }
    auto capture = new_capture(CaptureSource::System);
    if (auto st = capture->start(); !st) return st;
    system_capture_ = std::move(capture);
  }
  return {};
}

// Captures stop first so no more samples arrive, then the worker is joined, and only then is the
// mixer flushed. That way the tail holds everything not yet taken. With mix_tail false, or once
// the cap was reached, the mixer's buffered samples are dropped.
void AudioEngine::stop_captures_and_worker(bool mix_tail) {
  if (microphone_capture_) {
    microphone_capture_->stop();
    microphone_capture_.reset();
  }
  if (system_capture_) {
    system_capture_->stop();
    system_capture_.reset();
  }
  stop_worker();
  std::vector<float> tail;
  {
    std::lock_guard lock(mixer_->lock);
    if (mix_tail && !reached_cap_->load()) tail = flush_sources(mixer_->mixer);
    mixer_->mixer.sources.erase(MICROPHONE_KEY);
    mixer_->mixer.sources.erase(SYSTEM_KEY);
  }
  // The tail joins the pending buffer, which stop encodes and save_recovery_chunk writes out.
  if (!tail.empty()) {
    std::unique_lock lock(pending_->lock);
    pending_->samples.insert(pending_->samples.end(), tail.begin(), tail.end());
  }
}

// running_ and reached_cap_ are reset before the thread starts. The context holds shared pointers
// and copies, so the worker needs no engine members.
void AudioEngine::spawn_engine_worker() {
  stop_worker();  // never drop a joinable thread
  running_->store(true);
  reached_cap_->store(false);
  WorkerContext ctx;
  ctx.storage_dir = deps_.storage_dir;
  ctx.running = running_;
  ctx.reached_cap = reached_cap_;
  ctx.state = state_;
  ctx.mixer = mixer_;
  ctx.level = level_;
  ctx.pending = pending_;
  ctx.chunks = chunk_writer_;
  ctx.clock = deps_.clock;
  ctx.sleeper = deps_.sleeper;
  ctx.backend = deps_.backend;
  ctx.warnings = deps_.warnings;
  {
    std::lock_guard lock(restart_lock_);
    // The requester is copied under restart_lock_ because set_microphone_restart_requester may run
    // on another thread.
    ctx.request_microphone_restart = request_restart_;
  }
  worker_.emplace(engine_worker_loop, std::move(ctx));
}

void AudioEngine::stop_worker() {
  running_->store(false);
  // Waking the sleeper after clearing the flag lets a sleeping worker see it at once, so join need
  // not wait out a whole sleep.
  deps_.sleeper->wake_all();
  if (worker_) {
    if (worker_->joinable()) worker_->join();
    worker_.reset();
  }
}

void AudioEngine::acquire_keep_awake() {
  auto st = deps_.keep_awake->acquire(KeepAwakeRequest{});
  // A failed acquire is only logged; keep_awake_held_ stays false, so release_keep_awake then does
  // nothing.
  if (!st) {
    engine_log()->warn("Failed to acquire sleep inhibitor (recording continues): {}", st.error());
    return;
  }
  std::lock_guard lock(keep_awake_lock_);
  keep_awake_held_ = true;
  engine_log()->info("Sleep inhibitor acquired for recording");
}

// cancel, stop and the destructor all call this, and the flag makes it release at most once per
// successful acquire.
void AudioEngine::release_keep_awake() {
  std::lock_guard lock(keep_awake_lock_);
  if (!keep_awake_held_) return;
  deps_.keep_awake->release();
  keep_awake_held_ = false;
  engine_log()->info("Sleep inhibitor released");
}

Status<AudioError> AudioEngine::start(const std::vector<AudioSource>& sources,
                                      std::optional<std::string> project_id) {
  bool microphone = false;
  bool system_audio = false;
  // Any source other than Microphone counts as system audio.
  for (auto s : sources) {
    if (s == AudioSource::Microphone)
      microphone = true;
    else
      system_audio = true;
  }
  std::string session_id;
  std::optional<std::string> project;
  {
    std::unique_lock lock(state_->lock);
    EngineState& st = state_->state;
    if (is_live(st.status)) return Err(AudioError::already_recording());
    // The project id is stored before the checks below, so it stays set even if start is refused
    // there.
    st.project_id = std::move(project_id);

    // The folder may have been deleted since the engine was built.
    if (auto made = create_folder(deps_.storage_dir); !made) {
      engine_log()->error("Refusing to record: the recordings folder {} cannot be created: {}",
                          to_utf8_lossy(deps_.storage_dir.native()), made.error());
      lock.unlock();
      publish_snapshot();
      return Err(
          AudioError::recording_failed(fmt::format("the recordings folder {} cannot be created: {}",
                                                   to_utf8_lossy(deps_.storage_dir.native()), made.error())));
    }

    std::error_code ec;
    // Free space is checked on the canonical path. If canonical or the free-space query fails, the
    // check is skipped and recording goes ahead.
    const fs::path canonical = fs::canonical(deps_.storage_dir, ec);
    if (!ec) {
      if (auto free = deps_.free_space->available_bytes(canonical);
          free && *free < deps_.limits.min_free_bytes) {
        engine_log()->warn("Refusing to record: {} bytes free under {}", *free,
                           to_utf8_lossy(deps_.storage_dir.native()));
        lock.unlock();
        publish_snapshot();
        return Err(AudioError::storage_full());
      }
    }

    // The whole session setup happens under state_->lock, with pending_->lock taken inside it, the
    // same order cancel uses.
    session_id = random_uuid_v4();
    const MonoTime now = deps_.clock->now();
    st.status = RecordingStatus::Recording;
    st.started_at = now;
    st.paused_at.reset();
    st.paused_total = std::chrono::nanoseconds(0);
    st.ended_at.reset();
    st.system_audio = system_audio;
    st.session_id = session_id;
    st.last_auto_save = now;
    // Reset so that has_system_audio at stop reflects only this session's system signal.
    system_signal_seen_->store(false);
    {
      std::unique_lock pending(pending_->lock);
      pending_->samples.clear();
    }
    project = st.project_id;
  }
  // Remembered for resume and restart_microphone, which reuse the choice made here.
  records_microphone_ = microphone;
  publish_snapshot();

  // A capture failure ends the session in Error and stops whatever started; the session file has
  // not been written yet.
  if (auto st = start_platform_captures(microphone, system_audio); !st) {
    return fail_capture_start(std::move(st), "Failed to start platform captures");
  }

  // A missing session file only weakens recovery, so it is logged and recording continues.
  if (auto st = write_session_file(deps_.storage_dir, session_id, project, 0, deps_.clock->unix_seconds());
      !st) {
    engine_log()->warn("Could not write the recovery session file at start: {}", st.error().display());
  }
  engine_log()->info("Recording started - sources: {}, system_audio: {}", debug_list(sources), system_audio);
  spawn_engine_worker();
  acquire_keep_awake();
  return {};
}

// Stops captures and worker without a tail, ends the session in Error, and returns the failure it
// was given unchanged.
Status<AudioError> AudioEngine::fail_capture_start(Status<AudioError> failed, std::string_view what) {
  engine_log()->error("{}: {}", what, failed.error().debug());
  stop_captures_and_worker(false);
  {
    std::unique_lock lock(state_->lock);
    end_recording(state_->state, RecordingStatus::Error, deps_.clock->now());
  }
  publish_snapshot();
  return failed;
}

// The state becomes Paused and is published before the captures stop. That stop mixes the tail
// into pending, so audio delivered before the pause is kept.
Status<AudioError> AudioEngine::pause() {
  {
    std::unique_lock lock(state_->lock);
    if (state_->state.status != RecordingStatus::Recording) return Err(AudioError::not_recording());
    state_->state.status = RecordingStatus::Paused;
    state_->state.paused_at = deps_.clock->now();
  }
  publish_snapshot();
  stop_captures_and_worker(true);
  engine_log()->info("Recording paused");
  return {};
}

Status<AudioError> AudioEngine::resume() {
  bool system_audio;
  {
    std::unique_lock lock(state_->lock);
    EngineState& st = state_->state;
    if (st.status != RecordingStatus::Paused) return Err(AudioError::not_recording());
    const MonoTime now = deps_.clock->now();
    // Only a forward clock step adds to paused_total; a reading not after paused_at adds nothing.
    if (st.paused_at && now > *st.paused_at) st.paused_total += now - *st.paused_at;
    st.status = RecordingStatus::Recording;
    st.paused_at.reset();
    system_audio = st.system_audio;
  }
  publish_snapshot();
  // Restarts the same sources as at start: records_microphone_ and the stored system_audio flag.
  if (auto st = start_platform_captures(records_microphone_, system_audio); !st) {
    return fail_capture_start(std::move(st), "Failed to restart captures on resume");
  }
  spawn_engine_worker();
  engine_log()->info("Recording resumed");
  return {};
}

// The sleep inhibitor is released and captures stop without a tail before the recovery files are
// removed. A removal failure is only logged and reported, and the state still goes back to Idle.
void AudioEngine::cancel() {
  release_keep_awake();
  stop_captures_and_worker(false);
  std::optional<std::string> session_id;
  {
    std::shared_lock lock(state_->lock);
    session_id = state_->state.session_id;
  }
  if (session_id) cleanup_session_files(deps_.storage_dir, *session_id, "cancel", *deps_.crash);
  {
    std::unique_lock lock(state_->lock);
    state_->state.status = RecordingStatus::Idle;
    state_->state.started_at.reset();
    state_->state.session_id.reset();
    std::unique_lock pending(pending_->lock);
    pending_->samples.clear();
  }
  publish_snapshot();
  engine_log()->info("Recording cancelled");
}

// Tries up to 1000 names. With prefix "recording" at unix second 100, these are
// "recording_100.ogg", then "recording_100_1.ogg", and so on. Any error other than an existing
// file, or running out of names, removes temp and fails.
Result<fs::path, AudioError> AudioEngine::publish_output(const fs::path& temp,
                                                         std::string_view prefix) const {
  // "{prefix}_{unix seconds}.ogg"; within one second "{prefix}_{s}_{n}.ogg".
  // An existing file is never replaced.
  platform::FileSystem& files = platform::posix_file_system();
  const std::int64_t now = deps_.clock->unix_seconds();
  for (int n = 0; n < 1000; ++n) {
    const fs::path path = deps_.storage_dir / (n == 0 ? fmt::format("{}_{}.ogg", prefix, now)
                                                      : fmt::format("{}_{}_{}.ogg", prefix, now, n));
    auto published = files.publish_without_replacing(temp, path);
    if (published) {
      (void)files.sync_folder(deps_.storage_dir);  // a failure only costs durability
      return path;
    }
    if (published.error() != std::errc::file_exists) {
      const std::string text = os_error_text(published.error());
      (void)files.remove(temp);
      return Err(AudioError::recording_failed(text));
    }
  }
  (void)files.remove(temp);
  return Err(AudioError::recording_failed("no free file name"));
}

// Keeps a failed stop recoverable: pending samples go to a new chunk file and the session file
// records the duration. Both failures are logged and neither is returned, so the caller's original
// error stays the one reported.
void AudioEngine::keep_tail_on_disk(const std::string& session_id,
                                    const std::optional<std::string>& project_id, std::uint32_t duration,
                                    std::string_view what) {
  auto written = chunk_writer_->write_pending(*pending_, deps_.storage_dir, session_id, *deps_.clock);
  if (!written) {
    engine_log()->error("Could not save the last samples for recovery: {}", written.error());
    deps_.crash->capture_message(CrashLevel::Error,
                                 fmt::format("{}: last chunk write failed: {}", what, written.error()));
  }
  if (auto st = write_session_file(deps_.storage_dir, session_id, project_id, duration,
                                   deps_.clock->unix_seconds());
      !st) {
    engine_log()->warn("Session metadata update failed: {}", st.error().display());
  }
}

Result<RecordingResult, AudioError> AudioEngine::stop() {
  std::uint32_t duration;
  bool has_system_audio;
  std::optional<std::string> session_id, project_id;
  // Until the session is saved, or known to stay recoverable, it is not offered.
  std::optional<BusySession> busy;
  {
    std::unique_lock lock(state_->lock);
    EngineState& st = state_->state;
    if (!is_live(st.status)) return Err(AudioError::not_recording());
    // busy is created under the state lock, before the state is ended, and lives until stop
    // returns on every path.
    busy.emplace(*this, st.session_id);
    duration = elapsed_seconds(st, deps_.clock->now());
    // System audio counts only if a system signal was actually seen during the session.
    has_system_audio = st.system_audio && system_signal_seen_->load();
    // The state ends before captures stop, so readers already see Stopped while the tail is being
    // flushed.
    end_recording(st, RecordingStatus::Stopped, deps_.clock->now());
    session_id = st.session_id;
    project_id = st.project_id;
  }
  publish_snapshot();
  release_keep_awake();
  stop_captures_and_worker(true);

  // Every failure below goes through fail, so the recovery files stay behind with the tail added
  // to them.
  auto fail = [&](AudioError e) -> Result<RecordingResult, AudioError> {
    if (session_id) keep_tail_on_disk(*session_id, project_id, duration, "stop");
    return Err(std::move(e));
  };

  std::vector<fs::path> chunks;
  // A failed listing does not abort the save. The file is encoded from the in-memory tail alone,
  // and the warning queue gets an unrecoverable entry.
  if (session_id) {
    auto listed = list_session_chunks(deps_.storage_dir, *session_id);
    if (listed) {
      chunks = std::move(listed).value();
    } else {
      engine_log()->error("Failed to list persisted chunks during stop: {}", listed.error().display());
      deps_.crash->capture_message(
          CrashLevel::Error,
          fmt::format("persisted chunk listing failed during stop: {}", listed.error().display()));
      deps_.warnings->push_unrecoverable();
    }
  }
  // The file grows on disk under a hidden temporary name, so memory does not
  // grow with the recording; it gets its final name only when complete.
  const fs::path temp = deps_.storage_dir / fmt::format(".recording_{}.ogg.partial", random_uuid_v4());
  // The folder is created again in case it was removed during the recording.
  if (auto made = create_folder(deps_.storage_dir); !made)
    return fail(AudioError::recording_failed(made.error()));
  auto sink = FileSink::create(temp);
  if (!sink) return fail(AudioError::recording_failed(sink.error()));
  OpusOggEncoder encoder(static_cast<std::int32_t>(OUTPUT_SAMPLE_RATE), 1, std::move(sink).value());
  Result<ChunkEncodeStats, AudioError> stats = ChunkEncodeStats{};
  {
    // The pending lock is held in shared mode for the whole encode, so the tail cannot change
    // while it is read.
    std::shared_lock lock(pending_->lock);
    stats = encode_chunk_files(chunks, pending_->samples, encoder);
  }
  if (!stats) return fail(stats.error());
  // Unreadable chunks leave gaps, but the file is still saved; the loss is logged, reported and
  // queued as an unrecoverable warning.
  if (stats->unreadable > 0) {
    engine_log()->error("{} recovery chunk(s) unreadable during stop", stats->unreadable);
    deps_.crash->capture_message(
        CrashLevel::Error, fmt::format("{} persisted chunk(s) unreadable during stop", stats->unreadable));
    deps_.warnings->push_unrecoverable();
  }
  auto finished = encoder.finish_to_sink();
  if (!finished) return fail(finished.error());
  engine_log()->info("Encoded {} mono samples (16kHz) from {} chunk file(s) plus the in-memory tail",
                     stats->mono_samples, chunks.size());
  const std::uint64_t size = *finished;
  // The file's length is the audio it holds, which falls short of the active
  // time when a capture died on the way.
  const auto audio_seconds = static_cast<std::uint32_t>(stats->mono_samples / OUTPUT_SAMPLE_RATE);
  // The oversized file is deleted, and fail then keeps the recovery data so the session can still
  // be recovered.
  if (size > deps_.limits.max_output_bytes) {
    engine_log()->error("File size {} bytes exceeds limit {} bytes", size, deps_.limits.max_output_bytes);
    std::error_code ignored;
    fs::remove(temp, ignored);
    return fail(AudioError::file_size_limit_exceeded(size, deps_.limits.max_output_bytes));
  }
  auto published = publish_output(temp, "recording");
  if (!published) return fail(published.error());
  const fs::path path = *published;
  const std::string path_text = to_utf8_lossy(path.native());
  engine_log()->info("Recording stopped - duration: {}s, size: {} bytes, saved to {}", audio_seconds, size,
                     path_text);
  // Recovery files are removed only once the output has its final name.
  if (session_id) cleanup_session_files(deps_.storage_dir, *session_id, "stop", *deps_.crash);
  RecordingResult result;
  result.data = path_text;
  result.metadata.duration = audio_seconds;
  result.metadata.has_system_audio = has_system_audio;
  result.metadata.file_size_bytes = size;
  return result;
}

// Does nothing if no session is live. The state lock is not held during the chunk write, so
// readers of the state do not wait on disk I/O.
Status<AudioError> AudioEngine::save_recovery_chunk() {
  std::string session_id;
  std::optional<std::string> project_id;
  {
    std::shared_lock lock(state_->lock);
    const EngineState& st = state_->state;
    if (!is_live(st.status) || !st.session_id) return {};
    session_id = *st.session_id;
    project_id = st.project_id;
  }
  auto written = chunk_writer_->write_pending(*pending_, deps_.storage_dir, session_id, *deps_.clock);
  if (!written) return Err(AudioError::recording_failed(written.error()));
  std::uint32_t duration;
  {
    std::shared_lock lock(state_->lock);
    duration = elapsed_seconds(state_->state, deps_.clock->now());
  }
  // A failed session-file write returns before last_auto_save moves, so the save counts as not
  // done.
  if (auto st = write_session_file(deps_.storage_dir, session_id, project_id, duration,
                                   deps_.clock->unix_seconds());
      !st) {
    return st;
  }
  {
    std::unique_lock lock(state_->lock);
    state_->state.last_auto_save = deps_.clock->now();
  }
  publish_snapshot();
  engine_log()->debug("Saved recovery chunk for session {}", session_id);
  return {};
}

RecordingProgress AudioEngine::progress() const {
  std::shared_lock lock(state_->lock);
  return progress_of(state_->state, deps_.clock->now(), deps_.clock->unix_seconds());
}

// Acts only while Recording; a paused session gets a fresh microphone capture on resume anyway.
Status<AudioError> AudioEngine::restart_microphone() {
  {
    std::shared_lock lock(state_->lock);
    if (state_->state.status != RecordingStatus::Recording) return {};
  }
  // A recording made without the microphone keeps it off.
  if (!records_microphone_) return {};
  engine_log()->info("Restarting microphone capture (default-device change)");
  if (microphone_capture_) {
    microphone_capture_->stop();
    microphone_capture_.reset();
  }
  {
    // The buffer keeps what the old capture delivered; the system audio is
    // not held back for the new stream until it delivers.
    std::lock_guard lock(mixer_->lock);
    restart_source(mixer_->mixer, MICROPHONE_KEY);
  }
  auto capture = new_capture(CaptureSource::Microphone);
  // On a failed start no microphone handle is left, and the error goes to the caller.
  if (auto st = capture->start(); !st) return st;
  microphone_capture_ = std::move(capture);
  return {};
}

// A live session is left untouched. Otherwise the status passes through RequestingPermission back
// to Idle in two separate lock regions. status() may briefly see the first value, but only Idle is
// published to the snapshot.
void AudioEngine::request_permissions() {
  {
    std::unique_lock lock(state_->lock);
    if (is_live(state_->state.status)) return;  // a live recording stays live and stoppable
    state_->state.status = RecordingStatus::RequestingPermission;
  }
  {
    std::unique_lock lock(state_->lock);
    state_->state.status = RecordingStatus::Idle;
  }
  publish_snapshot();
}

}  // namespace quorvel::audio
