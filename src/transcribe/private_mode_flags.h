// The process-wide state that private-mode commands share: whether a model
// download runs (also held by the deletion), whether a download was asked to
// stop, whether a transcription runs, and the cancel notifier of the running
// transcription. Flags are atomics taken by swap (no lock); the notifier slot
// sits behind its own mutex. Any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace quorvel::transcribe {

// A wake-up with one stored permit: notify() before anyone waits is kept and
// ends the next wait at once.
class CancelNotifier {
 public:
  void notify();
  // Blocks until a permit is there, then takes it.
  void wait();
  // Takes a stored permit without blocking; false when there is none.
  bool try_take();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool permit_ = false;  // guarded by mutex_
};

struct PrivateModeFlags {
  std::atomic<bool> model_download_active{false};  // MODEL_DOWNLOAD_ACTIVE
  std::atomic<bool> model_download_cancel{false};  // MODEL_DOWNLOAD_CANCEL
  std::atomic<bool> transcription_active{false};   // TRANSCRIPTION_ACTIVE

  // ACTIVE_TRANSCRIPTION_CANCEL: filled and cleared by the transcription body
  // only (this build has no engine, so it stays empty).
  std::mutex transcription_cancel_mutex;
  std::shared_ptr<CancelNotifier> active_transcription_cancel;  // guarded by transcription_cancel_mutex

  // cancel_model_download: sets the cancel flag whether or not a download runs.
  void cancel_model_download() { model_download_cancel.exchange(true); }
  // cancel_transcription: one wake-up for the running transcription, if any.
  void cancel_transcription();
};

// The one instance of the process, created on first use.
PrivateModeFlags& private_mode_flags();

}  // namespace quorvel::transcribe
