// A termination signal reaches the watcher's callback instead of killing the
// process. Its own executable: no other thread may leave the signals unblocked.
#include "platform/exit_signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <mutex>

namespace quorvel {
namespace {

TEST(ExitSignalWatcherTest, TermIntAndHupReachTheCallback) {
  std::mutex m;
  std::condition_variable cv;
  std::vector<int> seen;
  ExitSignalWatcher watcher([&](int sig) {
    std::lock_guard lock(m);
    seen.push_back(sig);
    cv.notify_all();
  });
  ASSERT_TRUE(watcher.ok());
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    ASSERT_EQ(::kill(::getpid(), sig), 0);
    std::unique_lock lock(m);
    ASSERT_TRUE(
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return !seen.empty() && seen.back() == sig; }));
  }
  EXPECT_EQ(seen, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
}

}  // namespace
}  // namespace quorvel
