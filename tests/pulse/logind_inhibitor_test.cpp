// Keep-awake through logind, against a fake login manager on a private bus
// (this machine runs no logind): the inhibitor the engine takes at start is
// "sleep:idle" in block mode, and the descriptor logind hands out is closed
// on every path that ends the recording; with no logind on the bus the
// recording goes on without one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "audio/engine_fixture.h"
#include "platform/logind_sleep_inhibitor.h"
#include "support/log_capture.h"
#include "vault_key/session_bus.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// Owns org.freedesktop.login1 on the bus and answers Inhibit with the write
// end of a pipe; the read end hangs up once every copy of that end is closed.
class FakeLogind {
 public:
  struct Call {
    std::string what, who, why, mode;
    int read_end = -1;
  };

  // Connects as a plain bus client to the private bus at `address`, publishes the Manager
  // interface with on_inhibit as its one method and takes the well-known name, so a client calling
  // org.freedesktop.login1 reaches this object; a failing step is recorded as a test failure, but
  // construction goes on.
  explicit FakeLogind(const std::string& address) {
    EXPECT_GE(sd_bus_new(&bus_), 0);
    EXPECT_GE(sd_bus_set_address(bus_, address.c_str()), 0);
    EXPECT_GE(sd_bus_set_bus_client(bus_, 1), 0);
    EXPECT_GE(sd_bus_start(bus_), 0);
    EXPECT_GE(sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", kVtable, this),
              0);
    EXPECT_GE(sd_bus_request_name(bus_, "org.freedesktop.login1", 0), 0);
    // The bus is served on a thread of its own so replies go out while the test thread is busy in
    // the engine; sd_bus_process returns 0 when nothing was pending, and the wait is then at most
    // 50000 microseconds, so quit_ is noticed within about 50 ms.
    thread_ = std::thread([this] {
      while (!quit_) {
        int r = sd_bus_process(bus_, nullptr);
        if (r < 0) break;
        if (r == 0) sd_bus_wait(bus_, 50000);
      }
    });
  }
  // quit_ is set and the thread joined before the bus is freed, because the thread keeps calling
  // into bus_; the read ends are closed last, once the test has finished polling them.
  ~FakeLogind() {
    quit_ = true;
    thread_.join();
    sd_bus_flush_close_unref(bus_);
    for (auto& c : calls_) ::close(c.read_end);
  }

  // Returns a copy taken under the lock, because on_inhibit appends from the bus thread while the
  // test reads.
  std::vector<Call> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Atomic because on_inhibit reads it on the bus thread.
  void set_refuse(bool refuse) { refuse_ = refuse; }

 private:
  // Runs on the bus thread for each Inhibit call; a negative return or a set error goes back to
  // the caller as a D-Bus error, so a refused call adds nothing to calls_.
  static int on_inhibit(sd_bus_message* m, void* user, sd_bus_error* error) {
    auto* self = static_cast<FakeLogind*>(user);
    const char *what, *who, *why, *mode;
    if (int r = sd_bus_message_read(m, "ssss", &what, &who, &why, &mode); r < 0) return r;
    if (self->refuse_) {
      return sd_bus_error_set_const(error, "org.freedesktop.DBus.Error.AccessDenied",
                                    "Permission denied by test");
    }
    int fds[2];
    // O_CLOEXEC keeps a process started by exec from inheriting a copy of either end, which would
    // stop the read end from ever hanging up.
    if (::pipe2(fds, O_CLOEXEC) < 0) return -errno;
    const int r = sd_bus_reply_method_return(m, "h", fds[1]);  // the reply holds its own copy
    ::close(fds[1]);
    std::lock_guard lock(self->mutex_);
    // The call is stored even if sending the reply failed (r < 0), so calls() counts the requests
    // that reached this handler.
    self->calls_.push_back({what, who, why, mode, fds[0]});
    return r;
  }

  static constexpr sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Inhibit", "ssss", "h", on_inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };

  sd_bus* bus_ = nullptr;
  std::thread thread_;
  std::atomic<bool> quit_{false};
  std::atomic<bool> refuse_{false};
  std::mutex mutex_;
  std::vector<Call> calls_;
};

// Whether the inhibitor behind `read_end` was released, waiting up to `wait`.
bool released(int read_end, std::chrono::milliseconds wait) {
  // The fake closed its own write end, so a hang-up here means the engine's copy is closed too;
  // with a 0 ms wait this reads the current state without blocking, and POLLIN is accepted
  // alongside POLLHUP because end of file also reads as readable.
  pollfd p{read_end, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(wait.count())) == 1 && (p.revents & (POLLHUP | POLLIN));
}

class LogindInhibitorTest : public audio::testing_engine::EngineTest {
 protected:
  // Each test gets its own private bus with no keyring and is skipped without one; the fake takes
  // the login1 name before the engine exists, so it is there when a recording starts.
  void SetUp() override {
    auto started = testing::SessionBus::start(testing::SessionBus::Keyring::None);
    if (!started) GTEST_SKIP() << "no private D-Bus: " << started.error();
    bus = std::move(started).value();
    logind = std::make_unique<FakeLogind>(bus->address());
    inhibitor = std::make_shared<LogindSleepInhibitor>(bus->address());
    make_with_logind();
  }
  // The fixture's engine, with the logind inhibitor in place of the recording fake.
  void make_with_logind() {
    // Rebuilds the fixture's clock, synthetic backend and handle with the LogindSleepInhibitor as
    // keep_awake; storage dir, free space, crash and warnings stay the fixture's own.
    clock = std::make_shared<audio::ManualClock>();
    backend = std::make_shared<audio::SyntheticAudioBackend>(clock, audio::testing_engine::two_tone_script());
    audio::EngineDeps deps;
    deps.storage_dir = dir.path() / "recordings";
    deps.clock = clock;
    deps.sleeper = clock;
    deps.free_space = space;
    deps.keep_awake = inhibitor;
    deps.crash = crash;
    deps.backend = backend;
    deps.warnings = &warnings;
    handle = audio::EngineHandle::create(std::move(deps));
  }
  // handle is reset before logind, so the engine and its inhibitor go away while the fake's bus
  // thread still runs, and the fake closes the recorded read ends last.
  void TearDown() override {
    EngineTest::TearDown();
    handle.reset();
    logind.reset();
  }

  std::unique_ptr<testing::SessionBus> bus;
  std::unique_ptr<FakeLogind> logind;
  std::shared_ptr<LogindSleepInhibitor> inhibitor;
};

TEST_F(LogindInhibitorTest, TakenAtStartAndReleasedByEveryEndOfTheRecording) {
  struct Case {
    const char* name;
    void (*end)(audio::AudioEngine&);
  };
  const Case cases[] = {
      {"stop", [](audio::AudioEngine& e) { ASSERT_TRUE(e.stop().ok()); }},
      {"cancel", [](audio::AudioEngine& e) { e.cancel(); }},
      {"kept for recovery", [](audio::AudioEngine& e) { ASSERT_EQ(e.stop_for_recovery().value(), true); }},
  };
  // Every case starts a fresh recording on the same engine, so the fake's list grows by one per
  // case: n expects 1, 2 and 3, and calls.back() is this case's request.
  std::size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_lock lock(handle->lock());
    start({audio::AudioSource::Microphone, audio::AudioSource::System}, 2);
    run(200ms, 3);
    auto calls = logind->calls();
    ASSERT_EQ(calls.size(), ++n);
    const auto& call = calls.back();
    EXPECT_EQ(call.what, "sleep:idle");
    EXPECT_EQ(call.who, "Quorvel");
    EXPECT_EQ(call.why, "Quorvel is recording audio");
    EXPECT_EQ(call.mode, "block");
    EXPECT_TRUE(inhibitor->held());
    // Before the end the read end must not have hung up, because the engine still holds the write
    // end.
    EXPECT_FALSE(released(call.read_end, 0ms));

    c.end(engine());
    // held() must be false at once, while the hang-up of the descriptor gets up to 5 s to show.
    EXPECT_FALSE(inhibitor->held());
    EXPECT_TRUE(released(call.read_end, 5000ms));
  }
}

TEST_F(LogindInhibitorTest, ARefusalOrNoLogindOnTheBusLeavesTheRecordingRunning) {
  struct Case {
    const char* name;
    bool logind_there;
  };
  // Lets the engine's warnings through to LogCapture; the default filter is put back at the end.
  log::set_filter(log::parse_filter("quorvel_lib::audio::engine=warn"));
  // The refused case must run first: the second one resets logind, and nothing brings it back.
  for (const Case& c : {Case{"refused", true}, Case{"no logind", false}}) {
    SCOPED_TRACE(c.name);
    testing::LogCapture log;
    if (c.logind_there) {
      logind->set_refuse(true);
    } else {
      // With the fake gone no one owns the name, while the private bus itself is still reachable.
      logind.reset();
    }
    std::unique_lock lock(handle->lock());
    start({audio::AudioSource::Microphone}, 1);
    EXPECT_EQ(engine().status(), audio::RecordingStatus::Recording);
    EXPECT_FALSE(inhibitor->held());
    run(200ms, 2);
    ASSERT_TRUE(engine().stop().ok());
    // Exactly one warning with this prefix per case; the bus error text after the prefix is not
    // checked.
    int warned = 0;
    for (const auto& line : log.lines()) {
      warned +=
          line.level == spdlog::level::warn && line.text.starts_with(
                                                   "Failed to acquire sleep inhibitor (recording continues): "
                                                   "logind inhibitor request failed: ");
    }
    EXPECT_EQ(warned, 1);
  }
  log::set_filter(log::Filter{});
}

TEST(LogindInhibitorUnitTest, NoBusIsAnErrorWithTheSystemsText) {
  // A socket path that does not exist, so connecting fails with ENOENT and the error carries its
  // system text.
  LogindSleepInhibitor inhibitor("unix:path=/nonexistent/quorvel-test/bus");
  auto acquired = inhibitor.acquire(KeepAwakeRequest{});
  ASSERT_FALSE(acquired.ok());
  EXPECT_EQ(acquired.error(), "D-Bus not reachable: No such file or directory");
  EXPECT_FALSE(inhibitor.held());
  inhibitor.release();  // nothing held: nothing happens
}

}  // namespace
}  // namespace quorvel
