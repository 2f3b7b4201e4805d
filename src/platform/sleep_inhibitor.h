// Keep-awake: while a recording is live the engine asks the system not to
// sleep (neither display nor system) and releases the request at stop, cancel
// or when the recording is kept for recovery. One request at a time per
// inhibitor. The logind implementation is a separate layer; here are the
// interface, the product's stand-in and the recording fake of the tests.
// Thread-safe.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/result.h"

namespace quorvel {

struct KeepAwakeRequest {
  std::string reason = "Quorvel is recording audio";
  std::string app_name = "Quorvel";
  std::string app_id = "com.ostrany.quorvel";
};

class SleepInhibitor {
 public:
  virtual ~SleepInhibitor() = default;
  // Makes the request; an error text when the system refused it.
  virtual Status<std::string> acquire(const KeepAwakeRequest& request) = 0;
  // Drops the request made by acquire; nothing when none is held.
  virtual void release() = 0;
};

// Used where no keep-awake service is wired in: refuses with a clear reason,
// and the recording goes on.
class UnavailableSleepInhibitor final : public SleepInhibitor {
 public:
  Status<std::string> acquire(const KeepAwakeRequest&) override {
    return Err(std::string("no keep-awake service on this system"));
  }
  void release() override {}
};

// Test double: records every acquire and release; can be told to refuse.
class RecordingSleepInhibitor final : public SleepInhibitor {
 public:
  Status<std::string> acquire(const KeepAwakeRequest& request) override {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (refuse_) return Err(std::string("refused by test"));
    held_ = true;
    return {};
  }
  void release() override {
    std::lock_guard lock(mutex_);
    if (held_) ++releases_;
    held_ = false;
  }
  void set_refuse(bool refuse) {
    std::lock_guard lock(mutex_);
    refuse_ = refuse;
  }
  bool held() const {
    std::lock_guard lock(mutex_);
    return held_;
  }
  int releases() const {
    std::lock_guard lock(mutex_);
    return releases_;
  }
  std::vector<KeepAwakeRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<KeepAwakeRequest> requests_;
  bool held_ = false;
  bool refuse_ = false;
  int releases_ = 0;
};

}  // namespace quorvel
