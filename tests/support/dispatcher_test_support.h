// Shared fixture of the dispatcher tests: a FakeShell, a small runtime, an App
// and a Dispatcher over them, and a stand-in `queue` handle.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "platform/app.h"
#include "commands/dispatcher.h"
#include "platform/runtime.h"
#include "support/fake_crash_reporter.h"
#include "support/fake_shell.h"

namespace quorvel::testing {

// A non-null `queue` handle for commands whose bodies never look inside it.
inline std::shared_ptr<upload::UploadQueue> stand_in_queue() {
  auto owner = std::make_shared<int>(0);
  return std::shared_ptr<upload::UploadQueue>(owner, reinterpret_cast<upload::UploadQueue*>(owner.get()));
}

class DispatcherFixture : public ::testing::Test {
 public:
  void TearDown() override { runtime.shutdown(); }

  // Invokes and waits for the one answer (asynchronous commands answer later).
  std::shared_ptr<ReplyLog> invoke_and_wait(const std::string& command, commands::Payload payload,
                                            commands::ChannelResolver resolver = {}) {
    auto [call, log] = make_call(command, std::move(payload));
    call.resolve_channel = std::move(resolver);
    EXPECT_TRUE(dispatcher.invoke(call)) << command;
    EXPECT_TRUE(log->wait_for(1)) << command;
    return log;
  }

  FakeShell shell;
  FakeCrashReporter crash;
  Runtime runtime{2, 1};
  App app{shell, runtime, crash};
  commands::Dispatcher dispatcher{app};
};

}  // namespace quorvel::testing
