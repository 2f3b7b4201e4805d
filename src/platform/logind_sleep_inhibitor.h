// Keep-awake through logind: acquire asks org.freedesktop.login1 on the
// system bus for a "sleep:idle" inhibitor in block mode and keeps the file
// descriptor it hands back; release closes it, which ends the inhibition
// (so does the process ending). The bus is only used for the call itself.
// Thread-safe; acquire blocks for at most the call time-out.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "platform/sleep_inhibitor.h"

namespace quorvel {

class LogindSleepInhibitor final : public SleepInhibitor {
 public:
  // `bus_address`: empty for the system bus; tests give a private bus.
  explicit LogindSleepInhibitor(std::string bus_address = {},
                                std::chrono::milliseconds call_timeout = std::chrono::milliseconds(2000));
  ~LogindSleepInhibitor() override;  // releases a held inhibitor
  LogindSleepInhibitor(const LogindSleepInhibitor&) = delete;
  LogindSleepInhibitor& operator=(const LogindSleepInhibitor&) = delete;

  // Replaces an inhibitor still held. On failure a text with the bus's or
  // the system's reason: "D-Bus not reachable: No such file or directory"
  // without a system bus, "logind inhibitor request failed: ..." otherwise.
  Status<std::string> acquire(const KeepAwakeRequest& request) override;
  void release() override;
  bool held() const;

 private:
  std::string bus_address_;
  std::chrono::milliseconds call_timeout_;
  mutable std::mutex mutex_;
  int fd_ = -1;  // guarded by mutex_
};

// The product's keep-awake service on this platform.
std::shared_ptr<SleepInhibitor> system_sleep_inhibitor();

}  // namespace quorvel
