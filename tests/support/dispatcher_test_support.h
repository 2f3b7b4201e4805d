// Shared fixtures of the dispatcher tests: a FakeShell, a small runtime and an
// App (with an idle upload queue for the rows that take `queue`); and over
// them a Dispatcher over the registry's real page rows whose bodies the test
// sets (set_body); a row without one answers its own name.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "commands/dispatcher.h"
#include "commands/registry.h"
#include "platform/app.h"
#include "platform/runtime.h"
#include "store/store.h"
#include "support/fake_crash_reporter.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"
#include "upload/queue.h"

namespace quorvel::testing {

// A FakeShell, a small runtime and an App over them; the runtime stops at the
// end of each test.
class AppFixture : public ::testing::Test {
 public:
  void TearDown() override { runtime.shutdown(); }

  // A real upload queue over a real store on a temp file, for commands whose
  // bodies never look inside it: nothing of it runs until it is used.
  std::shared_ptr<upload::UploadQueue> idle_queue() {
    auto db = store::open_upload_db(queue_dir_.path() / "upload_queue.db");
    EXPECT_TRUE(db.ok());
    return std::make_shared<upload::UploadQueue>(app, db.ok() ? std::move(*db) : nullptr);
  }

 private:
  TempDir queue_dir_;  // outlives the app and any queue it manages

 public:
  FakeShell shell;
  FakeCrashReporter crash;
  Runtime runtime{2, 1};
  App app{shell, runtime, crash};
};

class DispatcherFixture : public AppFixture {
 public:
  // What the row's body does from now on.
  void set_body(std::string_view command, commands::CommandBody body) {
    std::lock_guard lock(bodies_mutex_);
    test_bodies_.insert_or_assign(std::string(command), std::move(body));
  }

  // Invokes and waits for the one answer (asynchronous commands answer later).
  std::shared_ptr<ReplyLog> invoke_and_wait(const std::string& command, commands::Payload payload,
                                            commands::ChannelResolver resolver = {}) {
    auto [call, log] = make_call(command, std::move(payload));
    call.resolve_channel = std::move(resolver);
    EXPECT_TRUE(dispatcher.invoke(call)) << command;
    EXPECT_TRUE(log->wait_for(1)) << command;
    return log;
  }

 private:
  std::vector<commands::Command> rows_with_test_bodies() {
    std::vector<commands::Command> rows = commands::page_commands();
    for (auto& row : rows) {
      row.body = [this, name = std::string(row.name)](const commands::CommandArgs& args) {
        commands::CommandBody body;
        {
          std::lock_guard lock(bodies_mutex_);
          if (auto it = test_bodies_.find(name); it != test_bodies_.end()) body = it->second;
        }
        return body ? body(args) : commands::Outcome::ok(Json(name));
      };
    }
    return rows;
  }

  std::mutex bodies_mutex_;
  std::map<std::string, commands::CommandBody, std::less<>> test_bodies_;

 public:
  commands::Dispatcher dispatcher{app, rows_with_test_bodies()};
};

}  // namespace quorvel::testing
