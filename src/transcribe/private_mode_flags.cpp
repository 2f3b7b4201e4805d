/*
 * Implements the one-permit cancel notifier and the process-wide flags that private-mode commands
 * share.
 */
#include "transcribe/private_mode_flags.h"

namespace quorvel::transcribe {

// Several notify() calls before a wait merge into one permit.
void CancelNotifier::notify() {
  {
    std::lock_guard lock(mutex_);
    permit_ = true;
  }
  wake_.notify_one();
}

void CancelNotifier::wait() {
  std::unique_lock lock(mutex_);
  // The predicate makes spurious wake-ups wait again; the permit is then taken.
  wake_.wait(lock, [this] { return permit_; });
  permit_ = false;
}

bool CancelNotifier::try_take() {
  std::lock_guard lock(mutex_);
  bool had = permit_;
  permit_ = false;
  return had;
}

void PrivateModeFlags::cancel_transcription() {
  std::lock_guard lock(transcription_cancel_mutex);
  // The lock keeps the slot from changing during the call. An empty slot does nothing.
  if (active_transcription_cancel) active_transcription_cancel->notify();
}

PrivateModeFlags& private_mode_flags() {
  static PrivateModeFlags flags;
  return flags;
}

}  // namespace quorvel::transcribe
