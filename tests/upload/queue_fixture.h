// The upload queue under test: an upload_queue.db in a temp folder on a
// hand-driven clock, a page (PageShell) that records every event and can
// answer "upload:auth-required" with a token, the test's own runtime, and
// virtual-time waits that advance the clock instead of sleeping.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/clock.h"
#include "platform/app.h"
#include "platform/runtime.h"
#include "store/store.h"
#include "support/fake_crash_reporter.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"
#include "upload/queue.h"
#include "upload/upload_json.h"

namespace quorvel::upload::testing {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

inline const TimePoint kStart =
    std::chrono::sys_days{std::chrono::year{2025} / 6 / 2} + std::chrono::hours{8};

// A wait whose time limit passes at once: the clock moves on by the limit.
// Once frozen, waits take real time again (a finished test's idle processor
// then sleeps instead of racing the clock).
class VirtualWaits final : public QueueWaits {
 public:
  explicit VirtualWaits(std::shared_ptr<ManualWallClock> clock) : clock_(std::move(clock)) {}
  bool wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::chrono::nanoseconds limit,
            const std::function<bool()>& ready) override {
    if (ready()) return true;
    if (frozen_.load()) return cv.wait_for(lock, limit, ready);
    clock_->advance(limit);
    {
      std::lock_guard l(mutex_);
      waited_.push_back(limit);
    }
    return ready();
  }
  void freeze() { frozen_.store(true); }
  std::vector<std::chrono::nanoseconds> waited() const {
    std::lock_guard l(mutex_);
    return waited_;
  }

 private:
  std::shared_ptr<ManualWallClock> clock_;
  std::atomic<bool> frozen_{false};
  mutable std::mutex mutex_;
  std::vector<std::chrono::nanoseconds> waited_;
};

// The page: records events; answers a token request for a user it holds
// tokens for (each in turn, the last one again and again), from inside the
// emit (as early as an answer can come).
class PageShell final : public quorvel::testing::FakeShell {
 public:
  Status<> emit(std::string_view event, const Json& payload) override {
    auto st = FakeShell::emit(event, payload);
    std::function<void(const std::string&, const Json&)> hook;
    {
      std::lock_guard lock(mutex_);
      hook = on_event_;
    }
    if (hook) hook(std::string(event), payload);
    if (event == kAuthRequiredEvent && payload.is_string()) {
      std::optional<std::string> token;
      UploadQueue* queue = nullptr;
      {
        std::lock_guard lock(mutex_);
        auto it = answers_.find(payload.get<std::string>());
        if (it != answers_.end() && !it->second.empty()) {
          token = it->second.front();
          // The last token keeps answering.
          if (it->second.size() > 1) it->second.erase(it->second.begin());
        }
        queue = queue_;
      }
      if (token && queue) queue->update_upload_auth_token(payload.get<std::string>(), *token);
    }
    {
      std::lock_guard lock(mutex_);
      ++count_;
    }
    changed_.notify_all();
    return st;
  }

  void answer_with(UploadQueue* queue, const std::string& user, std::vector<std::string> tokens) {
    std::lock_guard lock(mutex_);
    queue_ = queue;
    answers_[user] = std::move(tokens);
  }
  void on_event(std::function<void(const std::string&, const Json&)> hook) {
    std::lock_guard lock(mutex_);
    on_event_ = std::move(hook);
  }
  // Waits until `done()` holds, re-checked after every event.
  bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit = 60s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      lock.unlock();
      bool d = done();
      lock.lock();
      return d;
    });
  }

  // (status, errorMessage or "") of every "upload:progress" of one entry.
  std::vector<std::pair<std::string, std::string>> progress_of(const std::string& entry_id) const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : emitted(kProgressEvent)) {
      if (e.payload["entryId"] != entry_id) continue;
      out.emplace_back(
          e.payload["status"].get<std::string>(),
          e.payload["errorMessage"].is_null() ? "" : e.payload["errorMessage"].get<std::string>());
    }
    return out;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t count_ = 0;
  std::map<std::string, std::vector<std::string>> answers_;
  UploadQueue* queue_ = nullptr;
  std::function<void(const std::string&, const Json&)> on_event_;
};

class QueueFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<ManualWallClock>(kStart);
    waits_ = std::make_shared<VirtualWaits>(clock_);
    open_db();
  }
  void TearDown() override { stop_queue(); }

  void open_db(const std::string& name = "upload_queue.db") {
    auto db = store::open_upload_db(dir_ / "data" / name, clock_);
    ASSERT_TRUE(db.ok()) << db.error().display();
    db_ = std::move(*db);
  }

  // Builds the queue over the database with `http` and the fixture's clock and waits.
  void make_queue(std::unique_ptr<HttpClient> http, BackendSettings backend = {},
                  std::shared_ptr<QueueWaits> waits = nullptr, QueueTiming timing = {}) {
    QueueDeps deps;
    deps.http = std::move(http);
    deps.backend = backend.base_url.empty() ? test_backend() : std::move(backend);
    deps.waits = waits ? std::move(waits) : waits_;
    deps.timing = timing;
    deps.clock = clock_;
    deps.apply_local_retention = [this](store::Store&) { ++retention_sweeps_; };
    queue_ = std::make_shared<UploadQueue>(app_, db_, std::move(deps));
  }
  static BackendSettings test_backend() {
    BackendSettings s;
    s.base_url = "http://127.0.0.1:9";
    s.publishable_key = "sb_publishable_test";
    return s;
  }

  void stop_queue() {
    if (!queue_) return;
    queue_->stop();
    queue_->wait_processor_finished();
  }

  fs::path write_recording(const std::string& name, const std::string& bytes = "OggS-test-audio") {
    fs::create_directories(dir_ / "rec");
    fs::path p = dir_ / "rec" / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  UploadEntry entry(const std::string& id, const std::string& user, const std::string& meeting,
                    std::chrono::seconds age = 0s) {
    UploadEntry e;
    e.id = id;
    e.meeting_id = meeting;
    e.project_id = "p-" + user;
    e.user_id = user;
    e.file_path = (dir_ / "rec" / (meeting + ".ogg")).string();
    e.file_name = user + "/" + meeting + ".ogg";
    e.file_size_bytes = 15;
    e.mime_type = "audio/ogg";
    e.created_at = clock_->now() - age;
    e.updated_at = e.created_at;
    return e;
  }
  void add(const UploadEntry& e) {
    auto st = db_->upload_entries().enqueue_upload_tx(e, std::nullopt);
    ASSERT_TRUE(st.ok()) << st.error().display();
  }
  UploadEntry row(const std::string& id) {
    auto all = db_->upload_entries().list_queue_entries(std::nullopt, std::nullopt);
    EXPECT_TRUE(all.ok());
    for (auto& e : *all) {
      if (e.id == id) return e;
    }
    ADD_FAILURE() << "no entry " << id;
    return {};
  }

  quorvel::testing::TempDir dir_;
  std::shared_ptr<ManualWallClock> clock_;
  std::shared_ptr<VirtualWaits> waits_;
  std::shared_ptr<store::Store> db_;
  PageShell shell_;
  quorvel::testing::FakeCrashReporter crash_;
  Runtime runtime_{2, 2};
  App app_{shell_, runtime_, crash_};
  std::shared_ptr<UploadQueue> queue_;
  std::atomic<int> retention_sweeps_{0};
};

}  // namespace quorvel::upload::testing
