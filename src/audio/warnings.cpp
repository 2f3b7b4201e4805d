/*
 * Keeps a bounded FIFO of warning texts shared by every thread, logging and optionally reporting
 * each one as it is pushed. A single mutex guards the queue, the push counter and the reporter,
 * and a condition variable wakes waiters after each push.
 */
#include "audio/warnings.h"

#include "base/log.h"

namespace quorvel::audio {

void AudioWarnings::set_crash_reporter(std::shared_ptr<CrashReporter> reporter) {
  std::lock_guard guard(lock_);
  reporter_ = std::move(reporter);
}

void AudioWarnings::push(std::string message) {
  log::logger("quorvel_lib::audio")->warn("Capture error recorded: {}", message);
  std::shared_ptr<CrashReporter> reporter;
  {
    std::lock_guard guard(lock_);
    reporter = reporter_;
  }
  // The reporter is copied under the lock but called outside it, so a slow report never blocks
  // readers and the reporter can be swapped meanwhile.
  if (reporter) reporter->capture_message(CrashLevel::Warning, message);
  {
    std::lock_guard guard(lock_);
    while (queue_.size() >= MAX_AUDIO_WARNINGS) queue_.pop_front();
    queue_.push_back(std::move(message));
    // Counts every push, including ones later dropped or taken; clear leaves it unchanged.
    ++pushed_;
  }
  // Notified after the lock is released, so woken waiters can take it at once.
  pushed_cv_.notify_all();
}

std::optional<std::string> AudioWarnings::take_oldest() {
  std::lock_guard guard(lock_);
  if (queue_.empty()) return std::nullopt;
  std::string oldest = std::move(queue_.front());
  queue_.pop_front();
  return oldest;
}

std::size_t AudioWarnings::size() const {
  std::lock_guard guard(lock_);
  return queue_.size();
}

void AudioWarnings::clear() {
  std::lock_guard guard(lock_);
  queue_.clear();
}

bool AudioWarnings::wait_for_pushed(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock guard(lock_);
  // The predicate guards against spurious wakeups and a count already reached.
  return pushed_cv_.wait_for(guard, timeout, [&] { return pushed_ >= count; });
}

std::size_t AudioWarnings::pushed() const {
  std::lock_guard guard(lock_);
  return pushed_;
}

AudioWarnings& audio_warnings() {
  static AudioWarnings* queue = new AudioWarnings();  // lives until the process ends
  return *queue;
}

void push_audio_warning(std::string message) { audio_warnings().push(std::move(message)); }
void push_unrecoverable_audio_warning() { audio_warnings().push_unrecoverable(); }

}  // namespace quorvel::audio
