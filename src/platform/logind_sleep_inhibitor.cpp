/*
 * Asks logind over D-Bus for a sleep:idle block inhibitor and holds the returned descriptor until
 * release or destruction. Each acquire opens its own connection inside a BusCall, whose destructor
 * frees the error, the reply and the connection on every return path. Only the duplicated
 * descriptor outlives the call, and it is read and replaced under the mutex.
 */
#include "platform/logind_sleep_inhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>

#include "base/log.h"

namespace quorvel {
namespace {

log::Logger keep_awake_log() { return log::logger("quorvel_lib::platform::keep_awake"); }

std::string errno_text(int negative_errno) { return std::strerror(-negative_errno); }

struct BusCall {
  sd_bus* bus = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ~BusCall() {
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
  }
};

// An empty address means the system bus. Otherwise a client connection is built on that address
// step by step, each step only when the previous one succeeded, and the first negative return
// becomes the error text.
Status<std::string> open_bus(sd_bus** out, const std::string& address) {
  int r = 0;
  if (address.empty()) {
    r = sd_bus_open_system(out);
  } else {
    r = sd_bus_new(out);
    if (r >= 0) r = sd_bus_set_address(*out, address.c_str());
    if (r >= 0) r = sd_bus_set_bus_client(*out, 1);
    if (r >= 0) r = sd_bus_start(*out);
  }
  if (r < 0) return Err("D-Bus not reachable: " + errno_text(r));
  return {};
}

}  // namespace

LogindSleepInhibitor::LogindSleepInhibitor(std::string bus_address, std::chrono::milliseconds call_timeout)
    : bus_address_(std::move(bus_address)), call_timeout_(call_timeout) {}

LogindSleepInhibitor::~LogindSleepInhibitor() { release(); }

Status<std::string> LogindSleepInhibitor::acquire(const KeepAwakeRequest& request) {
  BusCall call;
  if (auto opened = open_bus(&call.bus, bus_address_); !opened) return opened;
  // sd-bus takes the time-out in microseconds, so 2000 ms becomes 2,000,000.
  sd_bus_set_method_call_timeout(call.bus, static_cast<std::uint64_t>(call_timeout_.count()) * 1000);
  const int r =
      sd_bus_call_method(call.bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                         "org.freedesktop.login1.Manager", "Inhibit", &call.error, &call.reply, "ssss",
                         "sleep:idle", request.app_name.c_str(), request.reason.c_str(), "block");
  if (r < 0)
    return Err("logind inhibitor request failed: " +
               (call.error.message ? std::string(call.error.message) : errno_text(r)));
  int received = -1;
  if (const int rr = sd_bus_message_read(call.reply, "h", &received); rr < 0) return Err(errno_text(rr));
  // The descriptor belongs to the reply message; keep a copy of our own.
  const int fd = fcntl(received, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return Err(std::string(std::strerror(errno)));

  std::lock_guard lock(mutex_);
  // A second acquire closes the earlier inhibitor only after the new one is in hand, so keep-awake
  // has no gap.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  keep_awake_log()->debug("logind inhibitor sleep:idle held for {}", request.app_id);
  return {};
}

void LogindSleepInhibitor::release() {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  keep_awake_log()->debug("logind inhibitor released");
}

bool LogindSleepInhibitor::held() const {
  std::lock_guard lock(mutex_);
  return fd_ >= 0;
}

std::shared_ptr<SleepInhibitor> system_sleep_inhibitor() { return std::make_shared<LogindSleepInhibitor>(); }

}  // namespace quorvel
