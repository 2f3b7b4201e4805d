// One entry through the processor's steps against a scripted backend: each
// outcome's row, events, sync-status update, storage request and idempotency
// record; the three error categories; a cancel during the handling.
#include <gtest/gtest.h>

#include "commands/queue_commands.h"
#include "queue_fixture.h"
#include "support/fake_http_client.h"
#include "support/raw_db.h"

namespace quorvel::upload::testing {
namespace {

using quorvel::testing::FakeHttpClient;

// Paths the fake backend answers. kUpload is the storage object for key u1/m1.ogg, the user and
// meeting each case uses.
constexpr const char* kMeetings = "/rest/v1/meetings";
constexpr const char* kValidate = "/functions/v1/validate-upload";
constexpr const char* kList = "/storage/v1/object/list/meeting-files";
constexpr const char* kUpload = "/storage/v1/object/meeting-files/u1/m1.ogg";

// Directory makes the entry's path a directory, so reading it fails with os error 21.
enum class FileState { Present, Missing, Directory };

// One scripted answer; status 0 makes the fake fail the request with a Connect error "refused"
// instead of answering.
struct Step {
  const char* method;
  const char* path;
  long status;  // 0: transport failure
  const char* body;
};

// Each case lists its inputs first, then the expected results: status, message and category of the
// row, its retry count, and the (status, message) progress events.
struct Case {
  const char* name;
  FileState file;
  // Whether "tok1" is stored for u1 before processing.
  bool token;
  // Written into the entry before it is added, to reach later attempts.
  std::uint32_t retry_count_before;
  std::vector<Step> answers;
  // expected
  UploadStatus status;
  std::optional<std::string> message;
  std::optional<ErrorCategory> category;
  std::uint32_t retry_count;
  std::vector<std::pair<std::string, std::string>> events;
  std::optional<std::string> sync;  // body of the sync-status update
  // Whether a POST reached kUpload.
  bool upload_sent;
  // Whether the "upload:m1" idempotency record exists afterwards.
  bool completed_record;
  // Expected gap between next_retry_at and updated_at; nullopt means no retry is scheduled.
  std::optional<std::chrono::seconds> retry_in;
  // Whether the auth-required event is emitted for u1.
  bool auth_required;
};

// The three answers before the upload: the meeting exists, validation allows it, and the storage
// list is empty, so the POST to kUpload follows.
const std::vector<Step> kLookupAndValidate = {{"GET", kMeetings, 200, R"([{"id":"m1"}])"},
                                              {"POST", kValidate, 200, R"({"allowed":true})"},
                                              {"POST", kList, 200, "[]"}};

// base is taken by value, so kLookupAndValidate itself is never extended.
std::vector<Step> with(std::vector<Step> base, std::vector<Step> more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// Expected message of the cancelled event when the meeting lookup returns an empty list.
const std::string kDeleted = "Meeting was deleted \xE2\x80\x94 upload cancelled";

// One row per outcome: the answers scripted, then what the row, the events,
// the sync update, storage and the idempotency record must show.
// clang-format off
const Case kCases[] = {
    {"uploaded", FileState::Present, true, 0, with(kLookupAndValidate, {{"POST", kUpload, 200, "{}"}}),
     UploadStatus::Synced, std::nullopt, std::nullopt, 0, {{"uploading", ""}, {"synced", ""}}, "synced", true, true,
     std::nullopt, false},
    {"object already in storage", FileState::Present, true, 0,
     {{"GET", kMeetings, 200, R"([{"id":"m1"}])"},
      {"POST", kValidate, 200, R"({"allowed":true})"},
      {"POST", kList, 200, R"([{"name":"m1.ogg"}])"}},
     UploadStatus::Synced, std::nullopt, std::nullopt, 0, {{"uploading", ""}, {"synced", ""}}, "synced", false, true,
     std::nullopt, false},
    {"storage answers 409", FileState::Present, true, 0, with(kLookupAndValidate, {{"POST", kUpload, 409, "{}"}}),
     UploadStatus::Synced, std::nullopt, std::nullopt, 0, {{"uploading", ""}, {"synced", ""}}, "synced", true, true,
     std::nullopt, false},
    {"lookup and validation fail, upload goes ahead", FileState::Present, true, 0,
     {{"GET", kMeetings, 500, "boom"},
      {"POST", kValidate, 500, ""},
      {"POST", kList, 0, ""},
      {"POST", kUpload, 200, "{}"}},
     UploadStatus::Synced, std::nullopt, std::nullopt, 0, {{"uploading", ""}, {"synced", ""}}, "synced", true, true,
     std::nullopt, false},
    {"file gone", FileState::Missing, true, 0, {}, UploadStatus::Failed, "Audio file no longer exists on disk",
     ErrorCategory::Permanent, 0, {{"uploading", ""}, {"failed", "File missing"}}, "failed", false, false,
     std::nullopt, false},
    {"meeting gone", FileState::Present, true, 0, {{"GET", kMeetings, 200, "[]"}}, UploadStatus::Cancelled,
     std::nullopt, std::nullopt, 0, {{"uploading", ""}, {"cancelled", kDeleted}}, std::nullopt, false, false,
     std::nullopt, false},
    {"validation refused", FileState::Present, true, 0,
     {{"GET", kMeetings, 200, R"([{"id":"m1"}])"}, {"POST", kValidate, 200, R"({"allowed":false,"reason":"limit"})"}},
     UploadStatus::Failed, "Upload validation rejected by server", ErrorCategory::Permanent, 0,
     {{"uploading", ""}, {"failed", "Validation rejected"}}, "failed", false, false, std::nullopt, false},
    {"retriable: storage answers 503", FileState::Present, true, 0,
     with(kLookupAndValidate, {{"POST", kUpload, 503, "busy"}}), UploadStatus::Pending,
     "Storage upload failed: 503 Service Unavailable - busy", ErrorCategory::Retriable, 1,
     {{"uploading", ""}, {"pending", "Storage upload failed: 503 Service Unavailable - busy"}}, std::nullopt, true,
     false, 4s, false},
    {"retriable: connection refused on the third attempt", FileState::Present, true, 2,
     with(kLookupAndValidate, {{"POST", kUpload, 0, ""}}), UploadStatus::Pending, "HTTP error: refused",
     ErrorCategory::Retriable, 3, {{"uploading", ""}, {"pending", "HTTP error: refused"}}, std::nullopt, true, false,
     16s, false},
    {"retriable: fifth attempt fails for good", FileState::Present, true, 4,
     with(kLookupAndValidate, {{"POST", kUpload, 413, "too big"}}), UploadStatus::Failed,
     "Storage upload failed: 413 Payload Too Large - too big", ErrorCategory::Permanent, 4,
     {{"uploading", ""}, {"failed", "Storage upload failed: 413 Payload Too Large - too big"}}, "failed", true, false,
     std::nullopt, false},
    {"permanent: the file cannot be read", FileState::Directory, true, 0, kLookupAndValidate, UploadStatus::Failed,
     "dir", ErrorCategory::Permanent, 0, {{"uploading", ""}, {"failed", "dir"}}, "failed", false, false, std::nullopt,
     false},
    {"auth_expired: storage answers 401", FileState::Present, true, 0,
     with(kLookupAndValidate, {{"POST", kUpload, 401, "{}"}}), UploadStatus::Pending, "Auth expired",
     ErrorCategory::AuthExpired, 0, {{"uploading", ""}, {"pending", "Auth expired"}}, std::nullopt, true, false,
     60s, true},
    {"auth_expired: meeting lookup answers 401", FileState::Present, true, 0, {{"GET", kMeetings, 401, "{}"}},
     UploadStatus::Pending, "Auth expired during meeting lookup", ErrorCategory::AuthExpired, 0, {{"uploading", ""}},
     std::nullopt, false, false, 60s, true},
    {"auth_expired: validation answers 401", FileState::Present, true, 0,
     {{"GET", kMeetings, 200, R"([{"id":"m1"}])"}, {"POST", kValidate, 401, "{}"}}, UploadStatus::Pending,
     "Auth expired during validation", ErrorCategory::AuthExpired, 0, {{"uploading", ""}}, std::nullopt, false, false,
     60s, true},
    {"no token held", FileState::Present, false, 0, {}, UploadStatus::Pending, "Auth token not available",
     ErrorCategory::AuthExpired, 0, {{"uploading", ""}, {"pending", "Auth token required"}}, std::nullopt, false,
     false, 60s, true},
};
// clang-format on

class QueueEntryTest : public QueueFixture {};

// Each case runs on its own database file and a new queue. Per the table, retriable failures raise
// retry_count and wait longer (0 to 1 waits 4 s, 2 to 3 waits 16 s). At count 4 a 413 fails for
// good as Permanent, with the count left at 4. Auth failures wait 60 s without counting.
TEST_F(QueueEntryTest, EachOutcomeIsRecorded) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The previous case's state is torn down and its queue dropped before the new database is
    // opened.
    TearDown();
    queue_.reset();
    // The case index is taken from its position in kCases, e.g. the third case opens "e-2.db".
    open_db(std::string("e-") + std::to_string(&c - kCases) + ".db");
    auto http = std::make_unique<FakeHttpClient>();
    FakeHttpClient* fake = http.get();
    for (const Step& s : c.answers) {
      if (s.status == 0) {
        fake->fail(s.method, s.path, HttpError{HttpError::Kind::Connect, "refused"});
      } else {
        fake->respond(s.method, s.path, s.status, s.body);
      }
    }
    // The sync-status update is a PATCH on the meetings path, so it is answered 204 in every case.
    fake->respond("PATCH", kMeetings, 204);
    make_queue(std::move(http));

    const std::string id = std::string("e-") + std::to_string(&c - kCases);
    const std::string meeting = "m1";
    UploadEntry e = entry(id, "u1", meeting);
    e.retry_count = c.retry_count_before;
    // Clears whatever an earlier case left at the entry's path, so Missing really means missing
    // and Directory can be created there.
    fs::remove_all(e.file_path);
    if (c.file == FileState::Present) write_recording(meeting + ".ogg");
    if (c.file == FileState::Directory) fs::create_directories(e.file_path);
    add(e);
    if (c.token) queue_->update_upload_auth_token("u1", "tok1");
    // Only the events after this mark are searched for auth-required, so earlier cases' events do
    // not count.
    const auto before_events = shell_.emitted().size();
    const TimePoint started = clock_->now();

    // Processing runs in the test thread, so every check below sees its finished result.
    queue_->process_entry(e);

    UploadEntry after = row(id);
    EXPECT_EQ(after.status, c.status);
    std::optional<std::string> want_message = c.message;
    // The Directory message includes the entry's path, so it is built here instead of in the
    // table.
    if (c.file == FileState::Directory) {
      want_message = "File not found: " + e.file_path + ": Is a directory (os error 21)";
    }
    EXPECT_EQ(after.error_message, want_message);
    EXPECT_EQ(after.error_category, c.category);
    EXPECT_EQ(after.retry_count, c.retry_count);
    if (c.retry_in) {
      ASSERT_TRUE(after.next_retry_at.has_value());
      // The retry time counts from the moment the outcome was written.
      EXPECT_EQ(*after.next_retry_at - after.updated_at, *c.retry_in);
    } else {
      EXPECT_EQ(after.next_retry_at, std::nullopt);
    }

    auto events = shell_.progress_of(id);
    auto want_events = c.events;
    // The last event of the Directory case carries the same path-dependent message.
    if (c.file == FileState::Directory) want_events.back().second = *want_message;
    EXPECT_EQ(events, want_events);

    std::optional<std::string> sync;
    bool upload_sent = false;
    // Takes the sync_status from the PATCH body and checks that the upload streams the entry's
    // file. Every Authorization header sent must carry "tok1".
    for (const auto& r : fake->requests()) {
      const std::string path = FakeHttpClient::path_of(r.url);
      if (r.method == "PATCH") sync = Json::parse(r.body)["sync_status"].get<std::string>();
      if (r.method == "POST" && path == kUpload) {
        upload_sent = true;
        EXPECT_EQ(r.body_file, fs::path(e.file_path));
      }
      for (const auto& [name, value] : r.headers) {
        if (name == "Authorization") {
          EXPECT_EQ(value, "Bearer tok1");
        }
      }
    }
    EXPECT_EQ(sync, c.sync);
    EXPECT_EQ(upload_sent, c.upload_sent);
    auto record = db_->idempotency_records().get_idempotency_key("upload:" + meeting);
    ASSERT_TRUE(record.ok());
    EXPECT_EQ(record->has_value(), c.completed_record);
    // The retention sweep runs only after a synced outcome.
    EXPECT_EQ(retention_sweeps_.load() > 0, c.status == UploadStatus::Synced);

    bool asked = false;
    auto all = shell_.emitted();
    for (std::size_t i = before_events; i < all.size(); ++i) {
      if (all[i].event == kAuthRequiredEvent) {
        asked = true;
        EXPECT_EQ(all[i].payload, Json("u1"));
      }
    }
    EXPECT_EQ(asked, c.auth_required);
    if (c.auth_required) {
      // Nobody answered within the wait: the refused token is gone and the
      // next attempt moved later, not counted.
      EXPECT_EQ(queue_->auth_token_for("u1"), std::nullopt);
      EXPECT_GE(clock_->now() - started, kAuthWait);
    }
    // Reset so the next case counts only its own sweeps.
    retention_sweeps_ = 0;
  }
}

// Only auth_expired maps to AuthExpired. Http and other errors, including a task-join text, are
// Retriable, and every other kind is Permanent.
TEST(ClassifyUploadError, CategoryPerKind) {
  struct C {
    const char* name;
    UploadError error;
    ErrorCategory want;
  } cases[] = {
      {"database", UploadError::database("locked"), ErrorCategory::Permanent},
      {"file not found", UploadError::file_not_found("x"), ErrorCategory::Permanent},
      {"io", UploadError::io("x"), ErrorCategory::Permanent},
      {"duplicate", UploadError::duplicate("x"), ErrorCategory::Permanent},
      {"upload rejected", UploadError::upload_rejected("x"), ErrorCategory::Permanent},
      {"auth expired", UploadError::auth_expired(), ErrorCategory::AuthExpired},
      {"http", UploadError::http("timeout"), ErrorCategory::Retriable},
      {"other", UploadError::other("Storage upload failed: 500 Internal Server Error - x"),
       ErrorCategory::Retriable},
      {"task join", UploadError::other("task join error: boom"), ErrorCategory::Retriable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(classify_upload_error(c.error), c.want);
  }
}

// An HttpClient that runs a hook when the storage upload is sent.
class HookedClient final : public HttpClient {
 public:
  explicit HookedClient(std::unique_ptr<FakeHttpClient> inner) : inner_(std::move(inner)) {}
  // The hook runs before the request is forwarded, so its effect is in place before the processor
  // sees the response.
  Result<HttpResponse, HttpError> send(const HttpRequest& r) override {
    if (r.method == "POST" && FakeHttpClient::path_of(r.url) == kUpload && on_upload) on_upload();
    return inner_->send(r);
  }
  // When empty, nothing runs and requests pass straight through.
  std::function<void()> on_upload;

 private:
  std::unique_ptr<FakeHttpClient> inner_;
};

// A cancel made while the upload is being sent wins over any response (200, 503 or 401). The row
// stays Cancelled, only the "uploading" event appears, and neither an idempotency record nor a
// sweep follows.
TEST_F(QueueEntryTest, ACancelDuringTheUploadIsKept) {
  struct C {
    const char* name;
    long upload_status;
  } cases[] = {{"upload succeeds", 200}, {"upload fails retriably", 503}, {"upload answers 401", 401}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    open_db(std::string("cancel-") + std::to_string(&c - cases) + ".db");
    auto fake = std::make_unique<FakeHttpClient>();
    for (const Step& s : kLookupAndValidate) fake->respond(s.method, s.path, s.status, s.body);
    fake->respond("POST", kUpload, c.upload_status, "{}");
    fake->respond("PATCH", kMeetings, 204);
    auto hooked = std::make_unique<HookedClient>(std::move(fake));
    HookedClient* hook = hooked.get();
    make_queue(std::move(hooked));
    const std::string id = std::string("cancel-") + std::to_string(&c - cases);
    UploadEntry e = entry(id, "u1", "m1");
    write_recording("m1.ogg");
    add(e);
    queue_->update_upload_auth_token("u1", "tok1");
    // Set only after the entry is added, so the cancel finds its row. The ASSERT inside the lambda
    // returns only from the lambda.
    hook->on_upload = [&] { ASSERT_TRUE(cancel_upload(*queue_, id).ok()); };

    queue_->process_entry(e);

    EXPECT_EQ(row(id).status, UploadStatus::Cancelled);
    auto events = shell_.progress_of(id);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "uploading");
    EXPECT_EQ(db_->idempotency_records().get_idempotency_key("upload:m1")->has_value(), false);
    EXPECT_EQ(retention_sweeps_.load(), 0);
  }
}

// If writing the synced status fails, the row stays Uploading and a single error goes to the crash
// reporter. The synced event and the PATCH still go out, but no sweep runs.
TEST_F(QueueEntryTest, AFailedSyncedMarkIsReportedAndTheNextStartFindsTheObject) {
  open_db("mark-synced.db");
  auto fake = std::make_unique<FakeHttpClient>();
  FakeHttpClient* http = fake.get();
  for (const Step& s : kLookupAndValidate) http->respond(s.method, s.path, s.status, s.body);
  http->respond("POST", kUpload, 200, "{}");
  http->respond("PATCH", kMeetings, 204);
  make_queue(std::move(fake));
  UploadEntry e = entry("e1", "u1", "m1");
  write_recording("m1.ogg");
  add(e);
  queue_->update_upload_auth_token("u1", "tok1");
  {
    // A separate connection installs the trigger and closes at the end of the scope, before
    // processing starts.
    quorvel::testing::RawDb raw(dir_ / "data" / "mark-synced.db");
    raw.exec(
        "CREATE TRIGGER refuse_synced BEFORE UPDATE OF status ON upload_queue WHEN NEW.status = 'synced' "
        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
  }

  queue_->process_entry(e);

  EXPECT_EQ(row("e1").status, UploadStatus::Uploading);
  auto messages = crash_.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].level, CrashLevel::Error);
  EXPECT_EQ(messages[0].text,
            "upload queue: mark_synced failed (will re-upload): Database error: disk is full");
  EXPECT_EQ(retention_sweeps_.load(), 0);
  EXPECT_EQ(shell_.progress_of("e1").back(), std::make_pair(std::string("synced"), std::string()));
  // The PATCH is the last request sent, and it reports "synced".
  auto patch = http->requests().back();
  EXPECT_EQ(patch.method, "PATCH");
  EXPECT_EQ(patch.body, R"({"sync_status":"synced"})");

  // The next start puts it back to pending; the object is found in storage and
  // nothing is sent again.
  {
    quorvel::testing::RawDb raw(dir_ / "data" / "mark-synced.db");
    // The trigger is dropped so that the second round can write the status.
    raw.exec("DROP TRIGGER refuse_synced;");
  }
  // Puts the stale Uploading row back to Pending, as the next start does.
  ASSERT_TRUE(db_->upload_entries().reset_stale_uploading().ok());
  UploadEntry again = row("e1");
  // Scripted again, but the storage list now reports m1.ogg as already present.
  for (const Step& s : kLookupAndValidate) {
    http->respond(s.method, s.path, s.status,
                  s.path == std::string(kList) ? R"([{"name":"m1.ogg"}])" : s.body);
  }
  http->respond("PATCH", kMeetings, 204);
  // Marks where the second round's requests begin, so only those are checked.
  const auto sent_before = http->requests().size();
  queue_->process_entry(again);
  EXPECT_EQ(row("e1").status, UploadStatus::Synced);
  auto requests = http->requests();
  for (std::size_t i = sent_before; i < requests.size(); ++i) {
    // No request of the second round goes to kUpload: the object found in storage is not sent
    // again.
    EXPECT_NE(FakeHttpClient::path_of(requests[i].url), kUpload);
  }
}

}  // namespace
}  // namespace quorvel::upload::testing
