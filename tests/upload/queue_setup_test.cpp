// Setup with the upload queue's steps: the database opened in the data
// folder, the queue registered as `queue` with its processor running, and a
// database that cannot be opened leaving the application without a queue.
#include "app/queue_setup.h"

#include <gtest/gtest.h>

#include "app/setup.h"
#include "queue_fixture.h"
#include "support/fake_http_client.h"

namespace quorvel::upload::testing {
namespace {

class QueueSetupTest : public QueueFixture {
 protected:
  QueueSetupOptions options() {
    QueueSetupOptions o;
    o.db_clock = clock_;
    o.make_deps = [this] {
      QueueDeps deps;
      deps.http = std::make_unique<quorvel::testing::FakeHttpClient>();
      deps.backend = test_backend();
      deps.waits = waits_;
      deps.clock = clock_;
      return deps;
    };
    return o;
  }
  void TearDown() override {
    queue_ = app_.queue();
    QueueFixture::TearDown();
  }
};

TEST_F(QueueSetupTest, OpensTheDatabaseAndStartsTheProcessor) {
  shell_.set_app_data_dir(dir_ / "appdata-dir");
  ASSERT_TRUE(run_setup(app_, upload_queue_setup_steps(options())).ok());
  auto queue = app_.queue();
  ASSERT_NE(queue, nullptr);
  EXPECT_TRUE(fs::exists(dir_ / "appdata-dir" / "upload_queue.db"));
  // The processor's start-up count arrives without any command.
  ASSERT_TRUE(shell_.wait_until([&] { return !shell_.emitted(kStatsEvent).empty(); }));
  EXPECT_EQ(shell_.emitted(kStatsEvent)[0].payload["stats"]["total"], 0);
}

TEST_F(QueueSetupTest, ADatabaseThatCannotOpenLeavesNoQueue) {
  // The data folder is a file: the database's folder cannot be made.
  write_recording("not-a-folder");
  shell_.set_app_data_dir(dir_ / "rec" / "not-a-folder");
  ASSERT_TRUE(run_setup(app_, upload_queue_setup_steps(options())).ok());
  EXPECT_EQ(app_.queue(), nullptr);
  ASSERT_EQ(crash_.messages().size(), 1u);
  EXPECT_EQ(crash_.messages()[0].text.rfind("Failed to initialize upload queue: ", 0), 0u);
}

}  // namespace
}  // namespace quorvel::upload::testing
