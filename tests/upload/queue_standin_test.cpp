// The upload queue end to end against the backend stand-in on 127.0.0.1 with
// a temporary database and virtual time: fifty entries of two users through a
// backend that fails about 30 % of requests and refuses one token, and a
// process restart in the middle of an upload.
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "commands/queue_commands.h"
#include "platform/curl_http_client.h"
#include "queue_fixture.h"
#include "support/backend_standin.h"

namespace quorvel::upload::testing {
namespace {

using quorvel::testing::BackendStandin;

constexpr const char* kUploadPrefix = "/storage/v1/object/meeting-files/";

class QueueStandinTest : public QueueFixture {
 protected:
  static void SetUpTestSuite() {
    auto started = BackendStandin::start();
    ASSERT_TRUE(started.ok()) << started.error();
    standin_ = std::move(started).value().release();
  }
  static void TearDownTestSuite() {
    delete standin_;
    standin_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(standin_, nullptr);
    QueueFixture::SetUp();
    standin_->reset();
  }

  BackendSettings backend() const {
    BackendSettings s;
    s.base_url = standin_->url();
    s.publishable_key = BackendStandin::kPublishableKey;
    return s;
  }
  static std::unique_ptr<HttpClient> curl() {
    return std::make_unique<CurlHttpClient>(CurlHttpOptions{kHttpTimeout, kHttpConnectTimeout});
  }

  // Users u1 and u2, two tokens each, a project each, and `n` meetings owned in turn.
  void seed(int n) {
    Json meetings = Json::array();
    for (int i = 0; i < n; ++i) {
      const std::string user = i % 2 == 0 ? "u1" : "u2";
      meetings.push_back({{"id", meeting(i)}, {"user_id", user}, {"project_id", "p-" + user}});
    }
    standin_->seed(
        Json{{"users", {{{"id", "u1"}}, {{"id", "u2"}}}},
             {"tokens",
              {{{"token", "tok-u1-a"}, {"userId", "u1"}},
               {{"token", "tok-u1-b"}, {"userId", "u1"}},
               {{"token", "tok-u2-a"}, {"userId", "u2"}},
               {{"token", "tok-u2-b"}, {"userId", "u2"}}}},
             {"rows",
              {{"projects", {{{"id", "p-u1"}, {"owner_id", "u1"}}, {{"id", "p-u2"}, {"owner_id", "u2"}}}},
               {"meetings", meetings}}}});
  }
  static std::string meeting(int i) { return "m-" + std::to_string(i); }
  static std::string user_of(int i) { return i % 2 == 0 ? "u1" : "u2"; }

  // Queues meeting i's recording as the page does, with the user's first token.
  std::string enqueue(int i) {
    const std::string m = meeting(i);
    fs::path file =
        write_recording(m + ".ogg", "OggS recording of " + m + std::string(static_cast<std::size_t>(i), '.'));
    EnqueueRequest r{
        m,           "p-" + user_of(i),          user_of(i),  file.string(), user_of(i) + "/" + m + ".ogg",
        "audio/ogg", "tok-" + user_of(i) + "-a", std::nullopt};
    auto id = enqueue_upload(*queue_, r);
    EXPECT_TRUE(id.ok()) << id.error().display();
    clock_->advance(1ms);
    return id.ok() ? *id : std::string();
  }

  // Upload requests the stand-in handled itself (no fault), per object key.
  std::map<std::string, int> handled_uploads() {
    std::map<std::string, int> out;
    for (const auto& e : standin_->log()) {
      const std::string target = e["target"].get<std::string>();
      if (e["method"] != "POST" || target.rfind(kUploadPrefix, 0) != 0) continue;
      if (e.contains("fault") || e.value("dropped", false)) continue;
      ++out[target.substr(std::string(kUploadPrefix).size())];
    }
    return out;
  }
  std::set<std::string> stored_objects() {
    std::set<std::string> names;
    for (const auto& row : standin_->rows("storage_objects")) names.insert(row["name"].get<std::string>());
    return names;
  }
  bool all_synced(std::size_t n) {
    auto stats = db_->upload_entries().queue_stats(std::nullopt);
    return stats.ok() && (stats->synced == n || stats->failed > 0);
  }

  static BackendStandin* standin_;
};

BackendStandin* QueueStandinTest::standin_ = nullptr;

TEST_F(QueueStandinTest, FiftyEntriesOfTwoUsersThroughAFlakyBackend) {
  constexpr int kEntries = 50;
  seed(kEntries);
  // The first upload's token is refused once; then about 30 % of all requests
  // fail: 20 % answer 503, and of the rest 12.5 % lose the connection.
  standin_->fault(
      Json{{"method", "POST"}, {"path", std::string(kUploadPrefix) + "*"}, {"status", 401}, {"count", 1}});
  standin_->fault(Json{{"path", "/*"},
                       {"status", 503},
                       {"body", "unavailable"},
                       {"count", 0},
                       {"probability", 0.2},
                       {"seed", 11}});
  standin_->fault(Json{{"path", "/*"}, {"drop", true}, {"count", 0}, {"probability", 0.125}, {"seed", 12}});

  make_queue(curl(), backend());
  shell_.answer_with(queue_.get(), "u1", {"tok-u1-b"});
  shell_.answer_with(queue_.get(), "u2", {"tok-u2-b"});

  // Every retry as scheduled (retry count, delay), and every attempt's start
  // against the time it was due.
  std::mutex m;
  std::vector<std::pair<std::uint32_t, std::chrono::nanoseconds>> ladder;
  std::map<std::string, TimePoint> due;
  int early_attempts = 0;
  shell_.on_event([&](const std::string& event, const Json& p) {
    if (event != kProgressEvent) return;
    const std::string id = p["entryId"].get<std::string>();
    std::lock_guard lock(m);
    if (p["status"] == "uploading") {
      auto it = due.find(id);
      if (it != due.end() && clock_->now() < it->second) ++early_attempts;
    }
    if (p["status"] == "pending" && p["errorMessage"].is_string()) {
      const std::string msg = p["errorMessage"].get<std::string>();
      if (msg.rfind("Storage upload failed", 0) == 0 || msg.rfind("HTTP error", 0) == 0) {
        UploadEntry e = row(id);
        ladder.emplace_back(e.retry_count, *e.next_retry_at - e.updated_at);
        due[id] = *e.next_retry_at;
      }
    }
  });

  std::vector<std::string> ids;
  for (int i = 0; i < kEntries; ++i) ids.push_back(enqueue(i));
  spawn_upload_processor(queue_);
  // Done once the stats event after the last entry reports it.
  ASSERT_TRUE(shell_.wait_until(
      [&] {
        auto s = shell_.emitted(kStatsEvent);
        return !s.empty() &&
               (s.back().payload["stats"]["synced"] == kEntries || s.back().payload["stats"]["failed"] != 0);
      },
      std::chrono::seconds(90)));
  waits_->freeze();
  stop_queue();

  auto stats = db_->upload_entries().queue_stats(std::nullopt);
  ASSERT_TRUE(stats.ok());
  EXPECT_EQ(stats->synced, static_cast<std::uint32_t>(kEntries));
  EXPECT_EQ(stats->failed, 0u);

  // Synced exactly once each, with its idempotency record.
  for (int i = 0; i < kEntries; ++i) {
    SCOPED_TRACE(meeting(i));
    auto events = shell_.progress_of(ids[static_cast<std::size_t>(i)]);
    EXPECT_EQ(std::count(events.begin(), events.end(), std::make_pair(std::string("synced"), std::string())),
              1);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().first, "synced");
    auto record = db_->idempotency_records().get_idempotency_key("upload:" + meeting(i));
    ASSERT_TRUE(record.ok() && record->has_value());
    EXPECT_EQ((*record)->status, "completed");
  }

  // Storage holds each object once, and each was sent through to storage once.
  std::set<std::string> want;
  for (int i = 0; i < kEntries; ++i) want.insert(user_of(i) + "/" + meeting(i) + ".ogg");
  EXPECT_EQ(stored_objects(), want);
  auto handled = handled_uploads();
  EXPECT_EQ(handled.size(), want.size());
  for (const auto& [key, count] : handled) EXPECT_EQ(count, 1) << key;

  // The backend really was that unreliable.
  auto log = standin_->log();
  const auto faulted =
      std::count_if(log.begin(), log.end(), [](const Json& e) { return e.contains("fault"); });
  EXPECT_GT(faulted * 100, static_cast<long>(log.size()) * 20) << faulted << " of " << log.size();
  EXPECT_LT(faulted * 100, static_cast<long>(log.size()) * 40) << faulted << " of " << log.size();

  // Retries followed the ladder and none started before its time.
  ASSERT_FALSE(ladder.empty());
  std::set<std::uint32_t> steps;
  for (const auto& l : ladder) steps.insert(l.first);
  EXPECT_GE(steps.size(), 2u) << "the retries should climb the ladder";
  for (const auto& [count, delay] : ladder) {
    SCOPED_TRACE(count);
    ASSERT_GE(count, 1u);
    ASSERT_LE(count, 4u);
    EXPECT_EQ(delay, std::chrono::seconds(std::uint64_t{1} << (count + 1)));
  }
  EXPECT_EQ(early_attempts, 0);

  // The refused token was replaced through the hand-shake.
  auto asked = shell_.emitted(kAuthRequiredEvent);
  ASSERT_FALSE(asked.empty());
  EXPECT_TRUE(queue_->auth_token_for(asked[0].payload.get<std::string>()).value_or("").ends_with("-b"));

  // Stats only ever grow in synced, each synced entry is counted by the stats
  // event that follows it, and the last one shows the whole queue synced.
  std::uint32_t last_synced = 0;
  std::uint32_t synced_progress = 0;
  for (const auto& e : shell_.emitted()) {
    if (e.event == kProgressEvent && e.payload["status"] == "synced") ++synced_progress;
    if (e.event != kStatsEvent) continue;
    const auto synced = e.payload["stats"]["synced"].get<std::uint32_t>();
    EXPECT_GE(synced, last_synced);
    EXPECT_GE(synced, synced_progress);
    last_synced = synced;
  }
  auto stats_events = shell_.emitted(kStatsEvent);
  ASSERT_FALSE(stats_events.empty());
  EXPECT_EQ(stats_events.back().payload,
            Json::parse(R"({"stats":{"pending":0,"uploading":0,"failed":0,"synced":50,"total":50}})"));
}

// An HttpClient that cuts the process off at one entry's storage upload: the
// request goes out first or not at all, then the test ends the "process".
class CutOffClient final : public HttpClient {
 public:
  CutOffClient(std::unique_ptr<HttpClient> inner, std::string key, bool after_send)
      : inner_(std::move(inner)), key_(std::move(key)), after_send_(after_send) {}
  Result<HttpResponse, HttpError> send(const HttpRequest& r) override {
    if (r.method != "POST" || r.url.find(std::string(kUploadPrefix) + key_) == std::string::npos) {
      return inner_->send(r);
    }
    Result<HttpResponse, HttpError> answer = Err(HttpError{HttpError::Kind::Aborted, "process ended"});
    if (after_send_) answer = inner_->send(r);
    reached.set_value();
    released.get_future().wait();
    return answer;
  }
  std::promise<void> reached;
  std::promise<void> released;

 private:
  std::unique_ptr<HttpClient> inner_;
  std::string key_;
  bool after_send_;
};

TEST_F(QueueStandinTest, ARestartDuringAnUploadLosesNothingAndUploadsNothingTwice) {
  struct C {
    const char* name;
    bool after_send;
  } cases[] = {{"cut before the request went out", false}, {"cut after storage took the object", true}};
  constexpr int kEntries = 5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    standin_->reset();
    seed(kEntries);
    shell_.on_event({});
    open_db(std::string("restart-") + (c.after_send ? "after" : "before") + ".db");

    // First run: cut off while uploading meeting 2.
    auto cut = std::make_unique<CutOffClient>(curl(), "u1/m-2.ogg", c.after_send);
    CutOffClient* cutter = cut.get();
    make_queue(std::move(cut), backend());
    std::vector<std::string> ids;
    for (int i = 0; i < kEntries; ++i) ids.push_back(enqueue(i));
    spawn_upload_processor(queue_);
    ASSERT_EQ(cutter->reached.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    queue_->stop();
    cutter->released.set_value();
    queue_->wait_processor_finished();
    EXPECT_EQ(row(ids[2]).status, UploadStatus::Uploading);
    EXPECT_EQ(row(ids[3]).status, UploadStatus::Pending);

    // The process ends: the connection closes and the tokens are gone.
    queue_.reset();
    const fs::path file =
        dir_ / "data" / (std::string("restart-") + (c.after_send ? "after" : "before") + ".db");
    db_.reset();
    auto reopened = store::open_upload_db(file, clock_);
    ASSERT_TRUE(reopened.ok()) << reopened.error().display();
    db_ = *reopened;

    // Second run: the page hands over tokens when asked.
    make_queue(curl(), backend());
    shell_.answer_with(queue_.get(), "u1", {"tok-u1-a"});
    shell_.answer_with(queue_.get(), "u2", {"tok-u2-a"});
    spawn_upload_processor(queue_);
    ASSERT_TRUE(shell_.wait_until([&] { return all_synced(kEntries); }, std::chrono::seconds(60)));
    waits_->freeze();
    stop_queue();

    auto entries = db_->upload_entries().list_queue_entries(std::nullopt, std::nullopt);
    ASSERT_TRUE(entries.ok());
    ASSERT_EQ(entries->size(), static_cast<std::size_t>(kEntries));
    for (const auto& e : *entries) EXPECT_EQ(e.status, UploadStatus::Synced) << e.meeting_id;
    EXPECT_EQ(stored_objects().size(), static_cast<std::size_t>(kEntries));
    auto handled = handled_uploads();
    EXPECT_EQ(handled.size(), static_cast<std::size_t>(kEntries));
    for (const auto& [key, count] : handled) EXPECT_EQ(count, 1) << key;
    for (const auto& meeting_row : standin_->rows("meetings")) {
      EXPECT_EQ(meeting_row["sync_status"], "synced") << meeting_row["id"];
    }
    queue_.reset();
    waits_ = std::make_shared<VirtualWaits>(clock_);
  }
}

}  // namespace
}  // namespace quorvel::upload::testing
