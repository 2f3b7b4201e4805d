// A fresh upload_queue.db in a temp folder with a hand-driven clock, for the
// database operation tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "base/clock.h"
#include "store/store.h"
#include "store/time_format.h"
#include "support/raw_db.h"
#include "support/temp_dir.h"

namespace quorvel::store {

using namespace std::chrono_literals;

// 2025-03-01T09:30:05.123456700 UTC: a time whose text has nine fraction digits.
inline const TimePoint kNow = std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + std::chrono::hours{9} +
                              std::chrono::minutes{30} + std::chrono::seconds{5} +
                              std::chrono::nanoseconds{123456700};

// Each test gets its own temp folder and a store opened on it in SetUp, so no rows carry over
// between tests. dir_ is declared first, so it is destroyed after db_ and clock_.
class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock starts at kNow and moves only when a test calls advance, so times the store writes
    // can be compared exactly with kNow plus an offset.
    clock_ = std::make_shared<ManualWallClock>(kNow);
    auto db = open_upload_db(path(), clock_);
    ASSERT_TRUE(db.ok()) << db.error().display();
    db_ = std::move(*db);
  }

  std::filesystem::path path() const { return dir_ / "upload_queue.db"; }
  // Opens a separate connection on the same file at each call, for reading or writing rows around
  // the store's own operations.
  quorvel::testing::RawDb raw() const { return quorvel::testing::RawDb(path()); }
  static std::string t(TimePoint tp) { return db_time(tp); }

  UploadEntry entry(std::string id, TimePoint created, UploadStatus status = UploadStatus::Pending,
                    std::string user = "u1", std::string meeting = "") const {
    UploadEntry e;
    e.id = std::move(id);
    // Example: entry("a", t) gets meeting "m-a", file path "/rec/a.ogg" and file name
    // "u1/m-a.ogg". A meeting that is passed in replaces the meeting id and the file name, but not
    // the path.
    e.meeting_id = meeting.empty() ? "m-" + e.id : std::move(meeting);
    e.project_id = "p1";
    e.user_id = std::move(user);
    e.file_path = "/rec/" + e.id + ".ogg";
    e.file_name = e.user_id + "/" + e.meeting_id + ".ogg";
    e.file_size_bytes = 1234;
    e.mime_type = "audio/ogg";
    e.status = status;
    e.created_at = created;
    e.updated_at = created;
    return e;
  }

  // A fatal assertion inside this void helper ends only the helper, not the calling test.
  void add(const UploadEntry& e, const std::optional<NewLocalRecording>& local = std::nullopt) {
    auto st = db_->upload_entries().enqueue_upload_tx(e, local);
    ASSERT_TRUE(st.ok()) << st.error().display();
  }

  quorvel::testing::TempDir dir_;
  std::shared_ptr<ManualWallClock> clock_;
  std::shared_ptr<Store> db_;
};

}  // namespace quorvel::store
