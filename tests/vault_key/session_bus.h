// A private D-Bus session bus for one test process, optionally with
// gnome-keyring's Secret Service (D-Bus activated, its login keyring created
// and unlocked with a test password) under a temporary home. Sets
// DBUS_SESSION_BUS_ADDRESS, HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR for the
// process; stops the bus and the keyring daemon (by their ids) when destroyed.
// Start it before anything connects to the session bus.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "base/result.h"
#include "support/temp_dir.h"

namespace quorvel::testing {

class SessionBus {
 public:
  enum class Keyring { None, GnomeKeyring };
  static Result<std::unique_ptr<SessionBus>> start(Keyring keyring);
  ~SessionBus();

  const std::string& address() const { return address_; }
  // Locks the Secret Service's default keyring.
  Status<> lock_default_keyring();

 private:
  SessionBus() = default;
  Result<std::string> bus_call(const std::string& args);

  TempDir root_;
  std::string address_;
  pid_t bus_pid_ = 0;
  pid_t keyring_pid_ = 0;
};

}  // namespace quorvel::testing
