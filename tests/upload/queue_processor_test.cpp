// The queue's token map and signals, and the processor's loop over a scripted
// backend: start-up repairs, order, the pause before the same entry, and a
// token request nobody answers.
#include <gtest/gtest.h>

#include <thread>

#include "queue_fixture.h"
#include "support/fake_http_client.h"

namespace quorvel::upload::testing {
namespace {

using quorvel::testing::FakeHttpClient;

// Each test here gets a queue over a FakeHttpClient with nothing scripted. No processor is
// spawned, so the tests call the queue's token, wake and stats methods straight from the test
// thread.
class QueueTokensTest : public QueueFixture {
 protected:
  void SetUp() override {
    QueueFixture::SetUp();
    make_queue(std::make_unique<FakeHttpClient>());
  }
};

// An empty user or an empty token stores nothing and raises neither the wake permit nor the token
// notification. Only the case with both texts stores the token and signals both.
TEST_F(QueueTokensTest, StoringATokenNeedsBothTextsAndWakesEveryone) {
  struct C {
    const char* name;
    std::string user, token;
    bool stored;
  } cases[] = {{"empty user", "", "t", false}, {"empty token", "u1", "", false}, {"both", "u1", "t1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing first keeps a token stored by an earlier case from being found by this case's
    // lookup of the same user.
    queue_->clear_upload_auth_tokens();
    (void)queue_->wake().wait(0ns, *waits_);  // drop an older permit
    // The ticket is taken before the update, so the later wait on it can report a notification
    // raised by that update.
    auto ticket = queue_->token_notify().subscribe();
    queue_->update_upload_auth_token(c.user, c.token);
    EXPECT_EQ(queue_->auth_token_for(c.user).has_value(), c.stored);
    EXPECT_EQ(queue_->wake().has_permit(), c.stored);
    // With a zero limit the virtual wait checks readiness, moves the clock by nothing and checks
    // again, so this returns at once with whatever the update signalled.
    EXPECT_EQ(queue_->token_notify().wait(ticket, 0ns, *waits_), c.stored);
  }
}

TEST_F(QueueTokensTest, ARefusedTokenGoesOnlyWhileItIsStillStored) {
  struct C {
    const char* name;
    bool newer_pushed;
    std::optional<std::string> left;
  } cases[] = {{"no push meanwhile", false, std::nullopt}, {"a newer token pushed", true, "T2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    queue_->update_upload_auth_token("u1", "T1");
    if (c.newer_pushed) queue_->update_upload_auth_token("u1", "T2");
    // Invalidation removes the token only if the stored one is still T1. After T2 was pushed, the
    // newer token survives.
    queue_->invalidate_auth_token("u1", "T1");
    EXPECT_EQ(queue_->auth_token_for("u1"), c.left);
  }
}

TEST_F(QueueTokensTest, AnAnswerDuringTheEventIsNotMissed) {
  shell_.answer_with(queue_.get(), "u1", {"fresh"});
  // The page calls update_upload_auth_token from inside the emit, before the request starts
  // waiting. The wait's first readiness check already sees the token, so no virtual time is
  // recorded.
  EXPECT_TRUE(queue_->request_auth_token("u1"));
  EXPECT_TRUE(waits_->waited().empty());
  EXPECT_EQ(queue_->auth_token_for("u1"), "fresh");
  ASSERT_EQ(shell_.emitted(kAuthRequiredEvent).size(), 1u);
  EXPECT_EQ(shell_.emitted(kAuthRequiredEvent)[0].payload, Json("u1"));
}

TEST_F(QueueTokensTest, ATokenForAnotherUserEndsTheWait) {
  QueueTiming timing;
  timing.auth_wait = 60s;
  // Real waits, so the waiter thread blocks in real time. The 60 s auth wait is only an upper
  // bound that a passing test never reaches.
  make_queue(std::make_unique<FakeHttpClient>(), {}, real_queue_waits(), timing);
  bool answered = false;
  std::thread waiter([&] { answered = queue_->request_auth_token("u1"); });
  // Waiting for the request event makes sure the waiter is already inside request_auth_token
  // before the unrelated token is pushed.
  ASSERT_TRUE(shell_.wait_until([&] { return !shell_.emitted(kAuthRequiredEvent).empty(); }));
  // A token for u2 still ends u1's wait. The request reports true even though u1 holds no token
  // afterwards.
  queue_->update_upload_auth_token("u2", "t2");
  waiter.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(queue_->auth_token_for("u1"), std::nullopt);
}

TEST_F(QueueTokensTest, ClearingTokensWakesNobody) {
  shell_.on_event([&](const std::string& event, const Json&) {
    // The hook runs inside the emit, so the clear happens while the request is about to wait.
    if (event == kAuthRequiredEvent) queue_->clear_upload_auth_tokens();
  });
  const TimePoint before = clock_->now();
  EXPECT_FALSE(queue_->request_auth_token("u1"));
  // The clock moved by exactly kAuthWait: the clear never woke the waiter, so the wait ran out its
  // full limit.
  EXPECT_EQ(clock_->now() - before, kAuthWait);
}

TEST_F(QueueTokensTest, SeveralWakeUpsWhileBusyLeaveOnePermit) {
  queue_->wake().notify();
  queue_->wake().notify();
  // Two notifies leave one permit. This wait finds it ready at once and moves no virtual time; the
  // next finds none and runs out the whole idle wait.
  EXPECT_TRUE(queue_->wake().wait(kProcessorIdleWait, *waits_));
  const TimePoint before = clock_->now();
  EXPECT_FALSE(queue_->wake().wait(kProcessorIdleWait, *waits_));
  EXPECT_EQ(clock_->now() - before, kProcessorIdleWait);
}

TEST_F(QueueTokensTest, StatsCountEveryUserAndCancelledEntriesInTotal) {
  write_recording("a.ogg");
  add(entry("a", "u1", "ma"));
  add(entry("b", "u2", "mb"));
  add(entry("c", "u2", "mc"));
  // Only a.ogg exists on disk, yet the counts come from the table alone: a and b pending, c
  // cancelled. The cancelled entry shows up only in total, 2 + 1 = 3.
  ASSERT_TRUE(db_->upload_entries().mark_cancelled("c").ok());
  queue_->emit_stats();
  auto stats = shell_.emitted(kStatsEvent);
  ASSERT_EQ(stats.size(), 1u);
  EXPECT_EQ(stats[0].payload,
            Json::parse(R"({"stats":{"pending":2,"uploading":0,"failed":0,"synced":0,"total":3}})"));
}

// ---- the processor --------------------------------------------------------

class ProcessorTest : public QueueFixture {
 protected:
  // Answers for one entry's whole road to synced.
  static void script_success(FakeHttpClient& http, const std::string& user, const std::string& meeting) {
    // One answer for each backend call on the way to synced: the meeting lookup, the upload check,
    // an object listing that finds nothing, the storage upload under user/meeting.ogg, and the
    // meeting update.
    http.respond("GET", "/rest/v1/meetings", 200, R"([{"id":")" + meeting + R"("}])");
    http.respond("POST", "/functions/v1/validate-upload", 200, R"({"allowed":true})");
    http.respond("POST", "/storage/v1/object/list/meeting-files", 200, "[]");
    http.respond("POST", "/storage/v1/object/meeting-files/" + user + "/" + meeting + ".ogg", 200, "{}");
    http.respond("PATCH", "/rest/v1/meetings", 204);
  }
  std::vector<std::string> uploads(const FakeHttpClient& http) const {
    std::vector<std::string> out;
    for (const auto& r : http.requests()) {
      // The rfind at 0 is a prefix test. The listing call's path starts with
      // /storage/v1/object/list/ and is therefore left out.
      auto path = FakeHttpClient::path_of(r.url);
      if (r.method == "POST" && path.rfind("/storage/v1/object/meeting-files/", 0) == 0) out.push_back(path);
    }
    return out;
  }
  bool synced(const std::string& id) { return row(id).status == UploadStatus::Synced; }
};

TEST_F(ProcessorTest, StartRepairsLeftoversThenUploadsInCreationOrder) {
  auto http = std::make_unique<FakeHttpClient>();
  FakeHttpClient* fake = http.get();
  // Left behind by an earlier run: two entries cut off while uploading.
  for (const char* m : {"m-old", "m-new"}) {
    write_recording(std::string(m) + ".ogg");
    script_success(*fake, "u1", m);
  }
  UploadEntry older = entry("older", "u1", "m-old", 120s);
  UploadEntry newer = entry("newer", "u1", "m-new", 60s);
  older.status = newer.status = UploadStatus::Uploading;
  // The newer entry goes in first, so the upload order below can only come from creation time (120
  // s vs 60 s ago), not insertion order.
  add(newer);
  add(older);
  // Finished long ago (deleted) and recently (kept); failed ones stay whatever their age.
  UploadEntry old_synced = entry("old-synced", "u1", "m-a", std::chrono::hours(24 * 8));
  old_synced.status = UploadStatus::Synced;
  UploadEntry old_cancelled = entry("old-cancelled", "u1", "m-b", std::chrono::hours(24 * 8));
  old_cancelled.status = UploadStatus::Cancelled;
  UploadEntry old_failed = entry("old-failed", "u1", "m-c", std::chrono::hours(24 * 8));
  old_failed.status = UploadStatus::Failed;
  UploadEntry new_synced = entry("new-synced", "u1", "m-d", std::chrono::hours(24));
  new_synced.status = UploadStatus::Synced;
  for (const auto& e : {old_synced, old_cancelled, old_failed, new_synced}) add(e);

  make_queue(std::move(http));
  queue_->update_upload_auth_token("u1", "tok1");
  spawn_upload_processor(queue_);
  ASSERT_TRUE(shell_.wait_until([&] { return synced("older") && synced("newer"); }));
  // Freezing before stop makes the processor's remaining waits take real time instead of advancing
  // the clock while it winds down.
  waits_->freeze();
  stop_queue();

  EXPECT_EQ(uploads(*fake), (std::vector<std::string>{"/storage/v1/object/meeting-files/u1/m-old.ogg",
                                                      "/storage/v1/object/meeting-files/u1/m-new.ogg"}));
  auto left = db_->upload_entries().list_queue_entries(std::nullopt, std::nullopt);
  ASSERT_TRUE(left.ok());
  std::vector<std::string> ids;
  for (const auto& e : *left) ids.push_back(e.id);
  // Synced and cancelled entries of 8 days are gone; the 8-day failed and the 1-day synced entry
  // stay. The survivors run from oldest to newest creation: 8 days, 1 day, 120 s, 60 s.
  EXPECT_EQ(ids, (std::vector<std::string>{"old-failed", "new-synced", "older", "newer"}));
  // The first event is the start-up count, before any entry was touched.
  auto all = shell_.emitted();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0].event, kStatsEvent);
  // Both leftovers were stored as Uploading, so a pending count of 2 shows they were set back to
  // pending before this first count.
  EXPECT_EQ(all[0].payload["stats"]["pending"], 2);
}

TEST_F(ProcessorTest, TheSameEntryTwiceInARowWaitsTheRetryPause) {
  auto http = std::make_unique<FakeHttpClient>();
  script_success(*http, "u1", "m1");
  write_recording("m1.ogg");
  add(entry("e1", "u1", "m1"));
  make_queue(std::move(http));
  // No token held: the page answers the request at once.
  shell_.answer_with(queue_.get(), "u1", {"tok1"});
  // Written by the hook on the processor's task and read only after stop_queue has waited for that
  // task.
  std::vector<TimePoint> uploading_at;
  shell_.on_event([&](const std::string& event, const Json& payload) {
    if (event == kProgressEvent && payload["status"] == "uploading") uploading_at.push_back(clock_->now());
  });
  spawn_upload_processor(queue_);
  ASSERT_TRUE(shell_.wait_until([&] { return synced("e1"); }));
  waits_->freeze();
  stop_queue();
  ASSERT_EQ(uploading_at.size(), 2u);
  // The page answers inside the auth event, yet the first attempt still ends pending with "Auth
  // token required". The second attempt of the same entry starts exactly one retry pause later on
  // the virtual clock.
  EXPECT_EQ(uploading_at[1] - uploading_at[0], kProcessorRetryPause);
  EXPECT_EQ(shell_.progress_of("e1"),
            (std::vector<std::pair<std::string, std::string>>{
                {"uploading", ""}, {"pending", "Auth token required"}, {"uploading", ""}, {"synced", ""}}));
}

TEST_F(ProcessorTest, AnUnansweredTokenRequestDoesNotHoldBackOtherUsers) {
  auto http = std::make_unique<FakeHttpClient>();
  // Only u2's road is scripted. Nobody answers for u1, so u1's token request runs out.
  script_success(*http, "u2", "m2");
  write_recording("m1.ogg");
  write_recording("m2.ogg");
  add(entry("signed-out", "u1", "m1", 60s));  // older: taken first
  add(entry("signed-in", "u2", "m2"));
  make_queue(std::move(http));
  queue_->update_upload_auth_token("u2", "tok2");
  spawn_upload_processor(queue_);
  ASSERT_TRUE(shell_.wait_until([&] { return synced("signed-in"); }));
  waits_->freeze();
  stop_queue();
  UploadEntry waiting = row("signed-out");
  EXPECT_EQ(waiting.status, UploadStatus::Pending);
  // The unanswered request sends the entry back to pending as AuthExpired with a retry time, and
  // it does not count as a retry.
  EXPECT_EQ(waiting.retry_count, 0u);
  EXPECT_EQ(waiting.error_category, ErrorCategory::AuthExpired);
  EXPECT_TRUE(waiting.next_retry_at.has_value());
}

// A retried entry is taken up again when its retry time comes: the idle wait
// ends at the earliest retry time of any pending entry (never later than the
// usual idle wait), so the attempts follow the ladder of 4, 8, 16 and 32 s.
TEST_F(ProcessorTest, RetriesRunAtTheirRetryTimes) {
  auto http = std::make_unique<FakeHttpClient>();
  for (int attempt = 0; attempt < 5; ++attempt) {
    http->respond("GET", "/rest/v1/meetings", 200, R"([{"id":"m1"}])");
    http->respond("POST", "/functions/v1/validate-upload", 200, R"({"allowed":true})");
    http->respond("POST", "/storage/v1/object/list/meeting-files", 200, "[]");
    // Five storage uploads answered 503, so the fifth failure leaves the entry Failed. The PATCH
    // is registered but is not expected to be reached.
    http->respond("POST", "/storage/v1/object/meeting-files/u1/m1.ogg", 503, "busy");
  }
  http->respond("PATCH", "/rest/v1/meetings", 204);
  write_recording("m1.ogg");
  add(entry("e1", "u1", "m1"));
  make_queue(std::move(http));
  queue_->update_upload_auth_token("u1", "tok1");
  (void)queue_->wake().wait(0ns, *waits_);  // the stored permit would end the first wait early
  std::vector<TimePoint> attempts;          // written on the processor's task, read after it ended
  shell_.on_event([&](const std::string& event, const Json& payload) {
    if (event == kProgressEvent && payload["status"] == "uploading") attempts.push_back(clock_->now());
  });
  const TimePoint start = clock_->now();
  spawn_upload_processor(queue_);
  ASSERT_TRUE(shell_.wait_until([&] { return row("e1").status == UploadStatus::Failed; }));
  waits_->freeze();
  stop_queue();

  // The 32 s step is longer than the idle wait: 30 s, then the 2 s left.
  std::vector<std::chrono::nanoseconds> waited = waits_->waited();
  ASSERT_GE(waited.size(), 5u);
  // After the entry fails, the processor keeps idle-waiting until the freeze, so only the first
  // five recorded waits belong to the retries.
  waited.resize(5);
  EXPECT_EQ(waited, (std::vector<std::chrono::nanoseconds>{4s, 8s, 16s, 30s, 2s}));
  std::vector<std::chrono::seconds> offsets;
  for (TimePoint t : attempts) offsets.push_back(std::chrono::duration_cast<std::chrono::seconds>(t - start));
  // Attempt offsets are running sums of the ladder: 0, then 0 + 4 = 4, 4 + 8 = 12, 12 + 16 = 28,
  // 28 + 32 = 60.
  EXPECT_EQ(offsets, (std::vector<std::chrono::seconds>{0s, 4s, 12s, 28s, 60s}));
}

// A retry time further away than the idle wait still wakes the processor
// every 30 s to look again.
TEST_F(ProcessorTest, AFarRetryTimeWaitsAtMostTheIdleWait) {
  write_recording("m1.ogg");
  UploadEntry later = entry("e1", "u1", "m1");
  later.next_retry_at = clock_->now() + 45s;
  add(later);
  // Nothing is scripted: the attempt at 45 s only has to start, and how it ends does not matter.
  make_queue(std::make_unique<FakeHttpClient>());
  queue_->update_upload_auth_token("u1", "tok1");
  (void)queue_->wake().wait(0ns, *waits_);
  std::vector<TimePoint> attempts;  // written on the processor's task, read after it ended
  shell_.on_event([&](const std::string& event, const Json& payload) {
    if (event == kProgressEvent && payload["status"] == "uploading") attempts.push_back(clock_->now());
  });
  const TimePoint start = clock_->now();
  spawn_upload_processor(queue_);
  ASSERT_TRUE(shell_.wait_until([&] { return !shell_.emitted(kProgressEvent).empty(); }));
  waits_->freeze();
  stop_queue();
  ASSERT_FALSE(attempts.empty());
  std::vector<std::chrono::nanoseconds> waited = waits_->waited();
  ASSERT_GE(waited.size(), 2u);
  EXPECT_EQ(waited[0], kProcessorIdleWait);
  // The 45 s retry time is split by the 30 s cap: one full idle wait, then the 15 s left.
  EXPECT_EQ(waited[1], 15s);
  EXPECT_EQ(attempts.front() - start, 45s);
}

TEST_F(ProcessorTest, AnEnqueueEndsTheIdleWait) {
  auto http = std::make_unique<FakeHttpClient>();
  script_success(*http, "u1", "m1");
  QueueTiming timing;
  timing.idle_wait = std::chrono::hours(1);  // only a wake-up can end it within the test
  // Real waits, so an hour-long idle wait would really block. The wait for sync then passes only
  // if something ends that wait early.
  make_queue(std::move(http), {}, real_queue_waits(), timing);
  spawn_upload_processor(queue_);
  // The start-up stats event shows the processor is already running before the entry exists.
  ASSERT_TRUE(shell_.wait_until([&] { return !shell_.emitted(kStatsEvent).empty(); }));
  write_recording("m1.ogg");
  // The entry goes in through the database, not through the queue.
  add(entry("e1", "u1", "m1"));
  queue_->update_upload_auth_token("u1", "tok1");  // wakes the processor, as enqueue does
  ASSERT_TRUE(shell_.wait_until([&] { return synced("e1"); }));
}

}  // namespace
}  // namespace quorvel::upload::testing
