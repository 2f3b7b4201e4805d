/*
 * Starts a private dbus-daemon for the test process, with its socket folder, home, data folder and
 * service folder all inside one temporary directory, and points the process's environment at them.
 * When gnome-keyring is requested, it also writes a service file and a launch script, so that the
 * bus starts the keyring daemon the first time something asks for org.freedesktop.secrets. start
 * reads the bus address and pid from the daemon's own output before bus_call can reach the bus,
 * and then it activates the keyring and looks up the keyring's pid through the bus. Every bus call
 * shells out to dbus-send. The destructor signals both recorded pids.
 */
#include "session_bus.h"

#include <signal.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

namespace quorvel::testing {
namespace fs = std::filesystem;
namespace {

// Runs a shell command line; its standard output, or why it failed.
Result<std::string> run(const std::string& command) {
  // popen hands the whole string to the shell, so any path or address built into a command must
  // first pass through quote.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return Err("cannot run: " + command);
  std::string out;
  std::array<char, 4096> buf;
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
  // pclose gives a wait status, not an exit code, so any nonzero value counts as failure,
  // including death by signal. The captured output goes into the error so that the reason is
  // visible.
  const int status = ::pclose(pipe);
  if (status != 0) return Err("failed (" + std::to_string(status) + "): " + command + "\n" + out);
  return out;
}

// Wraps s in single quotes and turns each embedded quote into '\'' (close the quote, add an
// escaped quote, reopen). For example, it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  return "'" + std::regex_replace(s, std::regex("'"), "'\\''") + "'";
}

}  // namespace

Result<std::unique_ptr<SessionBus>> SessionBus::start(Keyring keyring) {
  // Built with new because the constructor is private and std::make_unique could not reach it.
  std::unique_ptr<SessionBus> bus(new SessionBus());
  // Every file and folder below lives under this temporary directory, so it all goes away with
  // bus->root_.
  const fs::path root = bus->root_.path();
  fs::create_directories(root / "run");
  fs::permissions(root / "run", fs::perms::owner_all);
  fs::create_directories(root / "home/.local/share");
  // This folder is the bus's only servicedir, so only activation files written here can start
  // services.
  fs::create_directories(root / "services");
  ::setenv("HOME", (root / "home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "home/.local/share").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");

  if (keyring == Keyring::GnomeKeyring) {
    // Activated by the bus on first use; --unlock creates and unlocks the
    // login keyring with the password read from standard input.
    const fs::path script = root / "start-keyring.sh";
    // The bus sets DBUS_STARTER_ADDRESS when it activates a service, and exporting it as the
    // session address makes the keyring join this bus. Because of exec, the process that owns the
    // name is gnome-keyring-daemon itself, not the shell. Its output goes to gkd.log.
    std::ofstream(script) << "#!/bin/sh\nexport DBUS_SESSION_BUS_ADDRESS=\"$DBUS_STARTER_ADDRESS\"\n"
                             "printf '%s' ci-pass | exec gnome-keyring-daemon --foreground --unlock "
                             "--components=secrets >"
                          << (root / "gkd.log").string() << " 2>&1\n";
    // owner_all includes the execute bit, which the bus needs to run the script named by Exec=.
    fs::permissions(script, fs::perms::owner_all);
    // The file declares Name=org.freedesktop.secrets, so the first message to that name activates
    // the script.
    std::ofstream(root / "services/org.freedesktop.secrets.service")
        << "[D-BUS Service]\nName=org.freedesktop.secrets\nExec=" << script.string() << "\n";
  }
  // Only our own service folder: nothing on the system is activated.
  std::ofstream(root / "bus.conf")
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig><type>session</type><listen>unix:dir="
      << (root / "run").string() << "</listen><servicedir>" << (root / "services").string()
      << "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";

  // With --fork, the command returns once the daemon is listening. Both --print-address=1 and
  // --print-pid=1 write to standard output, address first, which is the order the regex below
  // depends on.
  auto started = run("dbus-daemon --config-file=" + quote((root / "bus.conf").string()) +
                     " --fork --nopidfile --print-address=1 --print-pid=1");
  if (!started) return Err(started.error());
  std::smatch m;
  // Expects output such as "unix:path=...,guid=...\n4321\n", where m[1] is the first non-blank run
  // and m[2] is the digits on the next line.
  if (!std::regex_search(*started, m, std::regex("^(\\S+)\\n(\\d+)")))
    return Err("dbus-daemon said: " + *started);
  bus->address_ = m[1];
  // The destructor only signals pids greater than zero, so it skips a pid that was never recorded.
  bus->bus_pid_ = static_cast<pid_t>(std::stol(m[2]));
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address_.c_str(), 1);

  if (keyring == Keyring::GnomeKeyring) {
    // Blocks until the daemon owns the name.
    auto activated = bus->bus_call(
        "--dest=org.freedesktop.DBus /org/freedesktop/DBus "
        "org.freedesktop.DBus.StartServiceByName string:org.freedesktop.secrets uint32:0");
    if (!activated) return Err(activated.error());
    // Asks the bus for the process id of whoever owns the secrets name. Thanks to the exec in the
    // script, that is the keyring daemon.
    auto pid = bus->bus_call(
        "--dest=org.freedesktop.DBus /org/freedesktop/DBus "
        "org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets");
    // A failed call and a reply without "uint32 <n>" both produce the same error.
    if (!pid || !std::regex_search(*pid, m, std::regex("uint32 (\\d+)"))) return Err("no keyring daemon");
    bus->keyring_pid_ = static_cast<pid_t>(std::stol(m[1]));
  }
  return bus;
}

// Sends SIGTERM, keyring first, and does not wait for either process to exit.
SessionBus::~SessionBus() {
  if (keyring_pid_ > 0) ::kill(keyring_pid_, SIGTERM);
  if (bus_pid_ > 0) ::kill(bus_pid_, SIGTERM);
}

// Sets the address explicitly for each call, so calls don't depend on the process environment.
// --print-reply makes dbus-send wait for and print the reply, and 2>&1 puts dbus-send's error text
// into the output or the error.
Result<std::string> SessionBus::bus_call(const std::string& args) {
  return run("DBUS_SESSION_BUS_ADDRESS=" + quote(address_) + " dbus-send --session --print-reply " + args +
             " 2>&1");
}

// Two round trips: ReadAlias resolves the "default" alias to a collection's object path, and Lock
// is then sent a one-element array holding that path. Success means only that Lock returned
// without error; its reply is not inspected.
Status<> SessionBus::lock_default_keyring() {
  auto alias = bus_call(
      "--dest=org.freedesktop.secrets /org/freedesktop/secrets "
      "org.freedesktop.Secret.Service.ReadAlias string:default");
  std::smatch m;
  // The error carries the reply text when the call succeeded but held no object path, or else the
  // call's own error.
  if (!alias || !std::regex_search(*alias, m, std::regex("object path \"([^\"]+)\""))) {
    return Err("no default keyring: " + (alias ? *alias : alias.error()));
  }
  auto locked = bus_call(
      "--dest=org.freedesktop.secrets /org/freedesktop/secrets "
      "org.freedesktop.Secret.Service.Lock array:objpath:" +
      m[1].str());
  if (!locked) return Err(locked.error());
  return {};
}

}  // namespace quorvel::testing
