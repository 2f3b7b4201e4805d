// The recording engine: owns one meeting recording from start to the finished
// file. It holds the state record, the two captures, the mixer the captures
// fill, the worker that mixes every 20 ms and writes a chunk every 10 s, the
// level meter and the keep-awake request. Its operations are called with the
// engine lock of its EngineHandle held (shared for queries, exclusive for the
// rest); its worker and capture threads never take that lock.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio/capture.h"
#include "audio/engine_state.h"
#include "audio/mixer.h"
#include "audio/recording_types.h"
#include "audio/warnings.h"
#include "base/result.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_error.h"
#include "platform/audio/engine_env.h"
#include "platform/crash_reporter.h"
#include "platform/sleep_inhibitor.h"

namespace quorvel::audio {

inline constexpr std::chrono::milliseconds ENGINE_TICK_MS{20};
inline constexpr std::uint32_t DEVICE_CHECK_TICKS = 50;
inline constexpr std::chrono::seconds AUTO_CHUNK_SECONDS{10};

// Everything the engine does to the world goes through these; the
// composition root (src/app) chooses the product's concrete parts.
struct EngineDeps {
  std::filesystem::path storage_dir;  // the recordings folder
  std::shared_ptr<EngineClock> clock;
  std::shared_ptr<Sleeper> sleeper;
  std::shared_ptr<FreeSpaceProbe> free_space;
  std::shared_ptr<SleepInhibitor> keep_awake;
  std::shared_ptr<CrashReporter> crash;
  std::shared_ptr<AudioBackend> backend;
  AudioWarnings* warnings = nullptr;  // null: the process-wide queue
  EngineLimits limits;
};

class AudioEngine {
 public:
  // Creates the storage folder (a failure is only logged). Never fails.
  explicit AudioEngine(EngineDeps deps);
  ~AudioEngine();  // stops captures and worker; no thread outlives the engine
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // From idle, stopped or error: free-space check, new session, captures,
  // session file, worker, keep-awake. `project_id` becomes the recording's
  // project unless a recording is live (then AlreadyRecording, nothing changes).
  Status<AudioError> start(const std::vector<AudioSource>& sources, std::optional<std::string> project_id);
  Status<AudioError> pause();
  Status<AudioError> resume();
  void cancel();
  Result<RecordingResult, AudioError> stop();
  Status<AudioError> save_recovery_chunk();
  RecordingProgress progress() const;
  Status<AudioError> restart_microphone();
  // request_permissions: shows status 1 then 0 to nobody (the caller holds
  // the engine lock exclusively); a live recording stays as it is.
  void request_permissions();

  // Crash recovery. Never offers the live session, nor one that a stop,
  // recovery or dismissal is working on (answerable while one runs).
  std::optional<RecoveryInfo> recovery_info(const std::optional<std::string>& project_filter) const;
  Result<RecordingResult, AudioError> recover_session(const std::string& session_id);
  Status<AudioError> dismiss_recovery(const std::string& session_id);
  // Keeps a live recording on disk (last chunk + session file) and goes idle;
  // false when nothing was live.
  Result<bool, AudioError> stop_for_recovery();

  RecordingStatus status() const;
  bool system_audio() const;
  AudioLevel level() const;
  // A copy of the state as the last operation left it; readable without the
  // engine lock, so queries need not wait for a long stop.
  EngineState snapshot() const;
  RecordingProgress progress_from_snapshot() const;
  const std::filesystem::path& storage_dir() const { return deps_.storage_dir; }
  std::optional<std::string> default_input_device_name() {
    return deps_.backend->default_input_device_name();
  }
  AudioWarnings& warnings() { return *deps_.warnings; }
  CrashReporter& crash_reporter() { return *deps_.crash; }

  // What the worker calls when the default input device changed (the handle
  // installs a restart on a new thread that takes the engine lock).
  void set_microphone_restart_requester(std::function<void()> request);

 private:
  Status<AudioError> start_platform_captures(bool microphone, bool include_system);
  // Stops both captures and the worker; with `mix_tail` the samples still in
  // the source buffers are mixed into the pending samples before the buffers
  // go (not after the worker stopped itself at the maximum length).
  void stop_captures_and_worker(bool mix_tail);
  // A start or resume whose captures could not start: stops whatever did
  // start (nothing may fill memory with no worker draining it), sets the
  // error status and hands the error back.
  Status<AudioError> fail_capture_start(Status<AudioError> failed, std::string_view what);
  void spawn_engine_worker();
  void stop_worker();
  void acquire_keep_awake();
  void release_keep_awake();
  void publish_snapshot();
  std::unique_ptr<CaptureHandle> new_capture(CaptureSource source);
  // Marks a session as worked on (stopped, recovered, dismissed) while it
  // lives; recovery_info offers no such session.
  class BusySession;
  Status<AudioError> ensure_not_live_session(const std::string& session_id) const;
  // After a failed stop: the in-memory tail goes to disk as a last chunk and
  // the session file is rewritten, so the session stays recoverable.
  void keep_tail_on_disk(const std::string& session_id, const std::optional<std::string>& project_id,
                         std::uint32_t duration, std::string_view what);
  // Gives a complete temporary file its final "{prefix}_{unix s}.ogg" name,
  // never replacing a file; the temporary file is gone either way.
  Result<std::filesystem::path, AudioError> publish_output(const std::filesystem::path& temp,
                                                           std::string_view prefix) const;

  EngineDeps deps_;
  std::unique_ptr<CaptureHandle> microphone_capture_;
  std::unique_ptr<CaptureHandle> system_capture_;
  std::shared_ptr<SharedState> state_ = std::make_shared<SharedState>();
  std::shared_ptr<PendingSamples> pending_ = std::make_shared<PendingSamples>();
  std::shared_ptr<SharedLevel> level_ = std::make_shared<SharedLevel>();
  std::shared_ptr<SharedMixer> mixer_ = std::make_shared<SharedMixer>();
  std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> reached_cap_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> system_signal_seen_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<ChunkWriter> chunk_writer_ = std::make_shared<ChunkWriter>();
  std::optional<std::thread> worker_;
  bool records_microphone_ = true;  // the live recording's sources include the microphone

  std::mutex keep_awake_lock_;
  bool keep_awake_held_ = false;  // guarded by keep_awake_lock_

  mutable std::mutex snapshot_lock_;
  EngineState snapshot_;                 // guarded by snapshot_lock_
  std::set<std::string> busy_sessions_;  // guarded by snapshot_lock_

  std::mutex restart_lock_;
  std::function<void()> request_restart_;  // guarded by restart_lock_
};

class AudioEngine::BusySession {
 public:
  BusySession(AudioEngine& engine, std::optional<std::string> id);
  ~BusySession();
  BusySession(const BusySession&) = delete;
  BusySession& operator=(const BusySession&) = delete;

 private:
  AudioEngine& engine_;
  std::optional<std::string> id_;
};

// The worker thread's body (mix, meter, auto-chunk, device check, length cap).
struct WorkerContext {
  std::filesystem::path storage_dir;
  std::shared_ptr<std::atomic<bool>> running;
  std::shared_ptr<std::atomic<bool>> reached_cap;
  std::shared_ptr<SharedState> state;
  std::shared_ptr<SharedMixer> mixer;
  std::shared_ptr<SharedLevel> level;
  std::shared_ptr<PendingSamples> pending;
  std::shared_ptr<ChunkWriter> chunks;
  std::shared_ptr<EngineClock> clock;
  std::shared_ptr<Sleeper> sleeper;
  std::shared_ptr<AudioBackend> backend;
  AudioWarnings* warnings = nullptr;
  std::function<void()> request_microphone_restart;
};
void engine_worker_loop(WorkerContext ctx);

}  // namespace quorvel::audio
