// The queue of recent audio warnings (AUDIO_WARNINGS): problems that arise on
// threads no command waits for (a failed capture, a failed microphone restart,
// the maximum length, chunks lost at stop). Each is logged, reported and kept
// for the page, which takes the oldest with get_capture_error. At most 16 are
// kept; the oldest go first. Any thread; the lock is held for one message only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/crash_reporter.h"

namespace quorvel::audio {

inline constexpr std::size_t MAX_AUDIO_WARNINGS = 16;
inline constexpr const char* UNRECOVERABLE_AUDIO_WARNING =
    "Some recorded audio could not be recovered \u2014 the saved recording may be incomplete.";
inline constexpr const char* MAX_LENGTH_WARNING =
    "Maximum recording length reached (240 min). Recording stopped to save your audio.";

// Queued when the worker's chunks cannot be written (the folder is gone and
// cannot be made, the disk is full): the audio stays in memory meanwhile.
inline constexpr const char* CHUNK_WRITE_FAILED_WARNING =
    "Recording could not be saved to disk ({}); the audio is kept in memory until saving works again.";

class AudioWarnings {
 public:
  AudioWarnings() = default;
  AudioWarnings(const AudioWarnings&) = delete;
  AudioWarnings& operator=(const AudioWarnings&) = delete;

  // Where pushed warnings are reported (at warning level); none: not reported.
  void set_crash_reporter(std::shared_ptr<CrashReporter> reporter);

  // Logs, reports and queues; drops the oldest while 16 or more are queued.
  void push(std::string message);
  void push_unrecoverable() { push(UNRECOVERABLE_AUDIO_WARNING); }

  // Removes and answers the oldest warning; nothing when the queue is empty.
  std::optional<std::string> take_oldest();
  std::size_t size() const;
  void clear();

  // Waits until at least `count` warnings were pushed in all (tests and
  // benchmarks use it to wait for a thread's warning); false on timeout.
  bool wait_for_pushed(std::size_t count, std::chrono::milliseconds timeout) const;
  std::size_t pushed() const;

 private:
  mutable std::mutex lock_;
  mutable std::condition_variable pushed_cv_;
  std::deque<std::string> queue_;
  std::size_t pushed_ = 0;
  std::shared_ptr<CrashReporter> reporter_;
};

// The process-wide queue, created on first use.
AudioWarnings& audio_warnings();
void push_audio_warning(std::string message);
void push_unrecoverable_audio_warning();

}  // namespace quorvel::audio
