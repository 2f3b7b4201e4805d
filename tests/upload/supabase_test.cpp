// The five backend requests of the upload client, against the backend
// stand-in: what each sends (read back from the stand-in's request log), how
// each scripted answer maps to a result, and the stand-in's real behaviour.
#include "upload/supabase.h"

#include <gtest/gtest.h>

#include <functional>

#include "standin_fixture.h"
#include "support/temp_dir.h"

namespace quorvel::upload {
namespace {

using testing::BackendStandin;

// A result as text: "true", "false", "done", or the error's display text.
template <class T>
std::string text_of(const Result<T, UploadError>& r) {
  // The error is checked first, so a failed result gives its display text whatever T is.
  if (!r.ok()) return r.error().display();
  if constexpr (std::is_same_v<T, bool>) {
    return r.value() ? "true" : "false";
  } else {
    return "done";
  }
}
// A Status has no value, so success is always "done".
std::string text_of(const Status<UploadError>& r) { return r.ok() ? "done" : r.error().display(); }

class SupabaseTest : public StandinTest {
 protected:
  testing::TempDir dir_;
};

TEST_F(SupabaseTest, EachRequestGoesOutExactly) {
  // The explicit length of 14 keeps the bytes after the embedded NUL, so the upload case checks
  // that the body is sent byte for byte.
  write_file(dir_ / "rec.ogg", std::string("OggS\0\x01\x02 bytes", 14));
  const std::string auth = "Bearer tok1";
  const std::string key = BackendStandin::kPublishableKey;
  using Op = std::function<std::string(SupabaseClient&)>;
  // Worked targets from the table: the meeting id "m&x=1 #" is percent-encoded as a query value to
  // "m%26x%3D1+%23", with the space as '+'; the key "u1/m 1#?.ogg" keeps its slash in the path and
  // becomes "m%201%23%3F.ogg"; a listing key splits at its first slash, so "a/b/c.ogg" is prefix
  // "a" and search "b/c.ogg"; 1572864 bytes is 1.5 MiB.
  struct Case {
    const char* name;
    Op op;
    const char* method;
    std::string target;
    HttpFields headers;  // every header apart from host, accept and content-length, in order
    std::string body;
  } cases[] = {
      {"meeting lookup",
       [](SupabaseClient& c) { return text_of(c.meeting_exists("tok1", "m1")); },
       "GET",
       "/rest/v1/meetings?id=eq.m1&select=id",
       {{"authorization", auth}, {"apikey", key}},
       ""},
      {"meeting id is a query value",
       [](SupabaseClient& c) { return text_of(c.meeting_exists("tok1", "m&x=1 #")); },
       "GET",
       "/rest/v1/meetings?id=eq.m%26x%3D1+%23&select=id",
       {{"authorization", auth}, {"apikey", key}},
       ""},
      {"validation, 1 MiB",
       [](SupabaseClient& c) { return text_of(c.validate_upload("tok1", 1048576, "p")); },
       "POST",
       "/functions/v1/validate-upload",
       {{"authorization", auth}, {"apikey", key}, {"content-type", "application/json"}},
       R"({"fileSize":1.0,"projectId":"p"})"},
      {"validation, 1.5 MiB",
       [](SupabaseClient& c) { return text_of(c.validate_upload("tok1", 1572864, "p")); },
       "POST",
       "/functions/v1/validate-upload",
       {{"authorization", auth}, {"apikey", key}, {"content-type", "application/json"}},
       R"({"fileSize":1.5,"projectId":"p"})"},
      {"listing",
       [](SupabaseClient& c) { return text_of(c.object_exists("tok1", "user-1/meeting-2.ogg")); },
       "POST",
       "/storage/v1/object/list/meeting-files",
       {{"authorization", auth}, {"apikey", key}, {"content-type", "application/json"}},
       R"({"prefix":"user-1","search":"meeting-2.ogg"})"},
      {"listing, nested key",
       [](SupabaseClient& c) { return text_of(c.object_exists("tok1", "a/b/c.ogg")); },
       "POST",
       "/storage/v1/object/list/meeting-files",
       {{"authorization", auth}, {"apikey", key}, {"content-type", "application/json"}},
       R"({"prefix":"a","search":"b/c.ogg"})"},
      {"upload",
       [this](SupabaseClient& c) {
         // The lambda captures this to reach dir_, where the recording file was written.
         return text_of(c.upload_object("tok1", "u1/m 1#?.ogg", "audio/ogg", dir_ / "rec.ogg"));
       },
       "POST",
       "/storage/v1/object/meeting-files/u1/m%201%23%3F.ogg",
       {{"authorization", auth}, {"apikey", key}, {"content-type", "audio/ogg"}, {"x-upsert", "false"}},
       std::string("OggS\0\x01\x02 bytes", 14)},
      {"sync status",
       [](SupabaseClient& c) { return text_of(c.update_meeting_sync("tok1", "m1", "synced")); },
       "PATCH",
       "/rest/v1/meetings?id=eq.m1",
       {{"authorization", auth},
        {"apikey", key},
        {"content-type", "application/json"},
        {"prefer", "return=minimal"}},
       R"({"sync_status":"synced"})"},
  };
  auto c = client();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Clearing before each call leaves only that call's request in the log, which the size check
    // of one needs.
    standin_->clear_log();
    k.op(c);
    Json log = standin_->log();
    ASSERT_EQ(log.size(), 1u);
    const Json& e = log[0];
    EXPECT_EQ(e.at("method"), k.method);
    EXPECT_EQ(e.at("target"), k.target);
    HttpFields sent;
    // Headers are logged as [name, value] pairs in sending order; names are lowered because HTTP
    // header names are case-insensitive, and host, accept and content-length are skipped because
    // the transport sets them.
    for (const auto& pair : e.at("headers")) {
      std::string name = lower(pair.at(0).get<std::string>());
      if (name == "host" || name == "accept" || name == "content-length") continue;
      sent.emplace_back(name, pair.at(1).get<std::string>());
    }
    EXPECT_EQ(sent, k.headers);
    EXPECT_EQ(BackendStandin::decode_base64(e.at("bodyBase64")), k.body);
  }
}

TEST_F(SupabaseTest, KeyWithoutSlashIsNotListedAndBadKeysAreNotUploaded) {
  write_file(dir_ / "rec.ogg", "x");
  auto c = client();
  // A key without a slash has no prefix to list, so the lookup answers false; the empty log at the
  // end shows it sent no request.
  EXPECT_EQ(text_of(c.object_exists("tok1", "meeting.ogg")), "false");
  // Every bad key is refused before any request goes out, and the message quotes the key.
  for (const char* bad :
       {"meeting.ogg", "u1/../m.ogg", "../m.ogg", "u1/", "/m.ogg", "u1/a/b.ogg", "u1/m\r\n.ogg"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(text_of(c.upload_object("tok1", bad, "audio/ogg", dir_ / "rec.ogg")),
              std::string("Invalid storage key: ") + bad);
  }
  EXPECT_TRUE(standin_->log().empty());
}

TEST_F(SupabaseTest, ControlCharactersInTokenOrMediaTypeAddNoHeader) {
  write_file(dir_ / "rec.ogg", "x");
  auto c = client();
  EXPECT_EQ(text_of(c.meeting_exists("tok1\r\nX-Injected: 1", "m1")).rfind("HTTP error: ", 0), 0u);
  EXPECT_EQ(text_of(c.upload_object("tok1", "u1/m1.ogg", "audio/ogg\r\nX-Injected: 1", dir_ / "rec.ogg"))
                .rfind("HTTP error: ", 0),
            0u);
  EXPECT_TRUE(standin_->log().empty());
}

enum class Op { Meeting, Validate, List, Upload, Sync };

struct AnswerCase {
  const char* name;
  Op op;
  Json fault;            // stand-in fault for the op's route
  std::string expected;  // "true", "false", "done" or the error text
  bool prefix = false;   // expected is only the start of the error text
};

// With no body the "body" key is left out; the 500 cases without a body show that it then arrives
// empty.
Json answer(const char* method, const char* path, int status, Json body = nullptr) {
  Json f{{"method", method}, {"path", path}, {"status", status}};
  if (!body.is_null()) f["body"] = std::move(body);
  return f;
}
// Every matching request is dropped: libcurl sends a request once more on a
// fresh connection when a reused one dies before any answer.
Json dropped(const char* method, const char* path) {
  return Json{{"method", method}, {"path", path}, {"drop", true}, {"count", 0}};
}
// The head arrives with its status, then the connection closes inside the body.
Json cut(const char* method, const char* path, int status, const char* body, int after) {
  // after is the number of body bytes sent before the close; 0 sends the head alone.
  return Json{
      {"method", method}, {"path", path}, {"status", status}, {"body", body}, {"dropAfterBytes", after}};
}
// The 5000 ms delay is far past the 400 ms limits set in ScriptedAnswersMapToResults, so each slow
// case ends as a timeout.
Json slow(const char* method, const char* path) {
  return Json{{"method", method}, {"path", path}, {"delayMs", 5000}};
}

constexpr const char* kMeetings = "/rest/v1/meetings";
constexpr const char* kValidate = "/functions/v1/validate-upload";
constexpr const char* kList = "/storage/v1/object/list/meeting-files";
// This is the path that key "u1/m1.ogg" uploads to, so the faults below match the upload calls of
// the test.
constexpr const char* kUpload = "/storage/v1/object/meeting-files/u1/m1.ogg";

// Rules the table pins down: a 401 is "Auth expired" on every route, even with its body cut; a cut
// body on an error status leaves the message text empty; a lookup is true for any non-empty array
// and a decode error for anything else; validation is false only for "allowed":false, so 0, null
// or [] are true; a listing needs an exact, case-sensitive string name, even under a 500; an
// upload's 409 and a sync's 404 or 500 count as done.
const AnswerCase kAnswers[] = {
    {"meeting_empty_array", Op::Meeting, answer("GET", kMeetings, 200, "[]"), "false"},
    {"meeting_one_row", Op::Meeting, answer("GET", kMeetings, 200, R"([{"id":"m1"}])"), "true"},
    {"meeting_two_rows", Op::Meeting, answer("GET", kMeetings, 206, "[1,null]"), "true"},
    {"meeting_object", Op::Meeting, answer("GET", kMeetings, 200, "{}"),
     "meeting lookup decode failed: ", true},
    {"meeting_not_json", Op::Meeting, answer("GET", kMeetings, 200, "<html>"),
     "meeting lookup decode failed: ", true},
    {"meeting_404", Op::Meeting, answer("GET", kMeetings, 404, "not found"),
     "meeting lookup failed (404 Not Found): not found"},
    {"meeting_500_empty", Op::Meeting, answer("GET", kMeetings, 500),
     "meeting lookup failed (500 Internal Server Error): "},
    {"meeting_401", Op::Meeting, answer("GET", kMeetings, 401, R"({"message":"JWT expired"})"),
     "Auth expired"},
    {"meeting_dropped", Op::Meeting, dropped("GET", kMeetings), "HTTP error: ", true},
    {"meeting_timeout", Op::Meeting, slow("GET", kMeetings), "HTTP error: request timed out", true},
    {"meeting_404_body_cut", Op::Meeting, cut("GET", kMeetings, 404, "not found", 3),
     "meeting lookup failed (404 Not Found): "},
    {"meeting_401_body_cut", Op::Meeting, cut("GET", kMeetings, 401, R"({"message":"JWT expired"})", 0),
     "Auth expired"},
    {"meeting_200_body_cut", Op::Meeting, cut("GET", kMeetings, 200, R"([{"id":"m1"}])", 2),
     "meeting lookup decode failed: ", true},

    {"validate_refused", Op::Validate,
     answer("POST", kValidate, 200, R"({"allowed":false,"reason":"limit"})"), "false"},
    {"validate_allowed", Op::Validate, answer("POST", kValidate, 200, R"({"allowed":true})"), "true"},
    {"validate_empty_object", Op::Validate, answer("POST", kValidate, 200, "{}"), "true"},
    {"validate_number", Op::Validate, answer("POST", kValidate, 200, R"({"allowed":0})"), "true"},
    {"validate_null", Op::Validate, answer("POST", kValidate, 200, R"({"allowed":null})"), "true"},
    {"validate_array", Op::Validate, answer("POST", kValidate, 200, "[]"), "true"},
    {"validate_empty_body", Op::Validate, answer("POST", kValidate, 200),
     "HTTP error: error decoding response body", true},
    {"validate_not_json", Op::Validate, answer("POST", kValidate, 200, "allowed"), "HTTP error: ", true},
    {"validate_500_empty", Op::Validate, answer("POST", kValidate, 500), "Validation call failed: "},
    {"validate_500_body", Op::Validate, answer("POST", kValidate, 500, "boom"),
     "Validation call failed: boom"},
    {"validate_404", Op::Validate, answer("POST", kValidate, 404, R"({"allowed":true})"),
     R"(Validation call failed: {"allowed":true})"},
    {"validate_401", Op::Validate, answer("POST", kValidate, 401), "Auth expired"},
    {"validate_dropped", Op::Validate, dropped("POST", kValidate), "HTTP error: ", true},
    {"validate_timeout", Op::Validate, slow("POST", kValidate), "HTTP error: request timed out", true},
    {"validate_500_body_cut", Op::Validate, cut("POST", kValidate, 500, "boom", 2),
     "Validation call failed: "},
    {"validate_401_body_cut", Op::Validate, cut("POST", kValidate, 401, "expired", 2), "Auth expired"},

    {"list_match", Op::List, answer("POST", kList, 200, R"([{"name":"x"},{"name":"m1.ogg"}])"), "true"},
    {"list_case_differs", Op::List, answer("POST", kList, 200, R"([{"name":"M1.ogg"}])"), "false"},
    {"list_name_not_string", Op::List, answer("POST", kList, 200, R"([{"name":1},"m1.ogg"])"), "false"},
    {"list_error_object", Op::List, answer("POST", kList, 200, R"({"error":"x"})"), "false"},
    {"list_500_with_array", Op::List, answer("POST", kList, 500, R"([{"name":"m1.ogg"}])"), "true"},
    {"list_not_json", Op::List, answer("POST", kList, 200, "nope"), "false"},
    {"list_401", Op::List, answer("POST", kList, 401), "Auth expired"},
    {"list_dropped", Op::List, dropped("POST", kList), "HTTP error: ", true},
    {"list_200_body_cut", Op::List, cut("POST", kList, 200, R"([{"name":"m1.ogg"}])", 5), "false"},
    {"list_401_body_cut", Op::List, cut("POST", kList, 401, "expired", 2), "Auth expired"},

    {"upload_200", Op::Upload, answer("POST", kUpload, 200, R"({"Key":"k"})"), "done"},
    {"upload_409", Op::Upload, answer("POST", kUpload, 409, R"({"error":"Duplicate"})"), "done"},
    {"upload_413", Op::Upload, answer("POST", kUpload, 413, "too big"),
     "Storage upload failed: 413 Payload Too Large - too big"},
    {"upload_500_empty", Op::Upload, answer("POST", kUpload, 500),
     "Storage upload failed: 500 Internal Server Error - "},
    {"upload_599", Op::Upload, answer("POST", kUpload, 599, "x"),
     "Storage upload failed: 599 <unknown status code> - x"},
    {"upload_401", Op::Upload, answer("POST", kUpload, 401), "Auth expired"},
    {"upload_dropped", Op::Upload, dropped("POST", kUpload), "HTTP error: ", true},
    {"upload_timeout", Op::Upload, slow("POST", kUpload), "HTTP error: request timed out", true},
    {"upload_200_body_cut", Op::Upload, cut("POST", kUpload, 200, R"({"Key":"k"})", 3), "done"},
    {"upload_500_body_cut", Op::Upload, cut("POST", kUpload, 500, "boom", 2),
     "Storage upload failed: 500 Internal Server Error - "},
    {"upload_401_body_cut", Op::Upload, cut("POST", kUpload, 401, "expired", 2), "Auth expired"},

    {"sync_204", Op::Sync, answer("PATCH", kMeetings, 204), "done"},
    {"sync_404_is_done", Op::Sync, answer("PATCH", kMeetings, 404, "nope"), "done"},
    {"sync_500_is_done", Op::Sync, answer("PATCH", kMeetings, 500), "done"},
    {"sync_401", Op::Sync, answer("PATCH", kMeetings, 401), "Auth expired"},
    {"sync_dropped", Op::Sync, dropped("PATCH", kMeetings), "HTTP error: ", true},
    {"sync_timeout", Op::Sync, slow("PATCH", kMeetings), "HTTP error: request timed out", true},
    {"sync_404_body_cut", Op::Sync, cut("PATCH", kMeetings, 404, "nope", 2), "done"},
    {"sync_401_body_cut", Op::Sync, cut("PATCH", kMeetings, 401, "expired", 2), "Auth expired"},
};

TEST_F(SupabaseTest, ScriptedAnswersMapToResults) {
  write_file(dir_ / "rec.ogg", "OggS");
  BackendSettings short_limits = settings(std::chrono::milliseconds(400));
  short_limits.upload_timeout = std::chrono::milliseconds(400);
  SupabaseClient client(http_, short_limits);
  for (const AnswerCase& c : kAnswers) {
    SCOPED_TRACE(c.name);
    // Old faults are cleared so only this case's fault applies to its route.
    standin_->clear_faults();
    standin_->fault(c.fault);
    std::string got;
    switch (c.op) {
      case Op::Meeting:
        got = text_of(client.meeting_exists("tok1", "m1"));
        break;
      case Op::Validate:
        got = text_of(client.validate_upload("tok1", 1048576, "p"));
        break;
      case Op::List:
        got = text_of(client.object_exists("tok1", "u1/m1.ogg"));
        break;
      case Op::Upload:
        got = text_of(client.upload_object("tok1", "u1/m1.ogg", "audio/ogg", dir_ / "rec.ogg"));
        break;
      case Op::Sync:
        got = text_of(client.update_meeting_sync("tok1", "m1", "synced"));
        break;
    }
    // Prefix cases compare only the start because the rest comes from the transport and can vary.
    if (c.prefix) {
      EXPECT_EQ(got.rfind(c.expected, 0), 0u) << got;
    } else {
      EXPECT_EQ(got, c.expected);
    }
  }
}

TEST_F(SupabaseTest, AgainstTheStandinsOwnRules) {
  write_file(dir_ / "rec.ogg", "OggS recording");
  auto c = client();
  // The seed gives m1 to u1 and m2 to u2, so tok1 sees only m1.
  EXPECT_EQ(text_of(c.meeting_exists("tok1", "m1")), "true");
  EXPECT_EQ(text_of(c.meeting_exists("tok1", "m2")), "false") << "another user's meeting is invisible";
  EXPECT_EQ(text_of(c.validate_upload("tok1", 1048576, "p")), "true");
  // 200 MiB is over the project's seeded max_upload_mb of 100.
  EXPECT_EQ(text_of(c.validate_upload("tok1", 200ull * 1048576, "p")), "false") << "over the project's limit";
  // tok2 maps to u2, who does not own project p.
  EXPECT_EQ(text_of(c.validate_upload("tok2", 1048576, "p")), "false") << "not the caller's project";

  EXPECT_EQ(text_of(c.object_exists("tok1", "u1/m1.ogg")), "false");
  EXPECT_EQ(text_of(c.upload_object("tok1", "u1/m1.ogg", "audio/ogg", dir_ / "rec.ogg")), "done");
  EXPECT_EQ(text_of(c.object_exists("tok1", "u1/m1.ogg")), "true");
  EXPECT_EQ(text_of(c.upload_object("tok1", "u1/m1.ogg", "audio/ogg", dir_ / "rec.ogg")), "done")
      << "409 counts as done";
  EXPECT_EQ(
      text_of(c.upload_object("tok1", "u2/m1.ogg", "audio/ogg", dir_ / "rec.ogg")),
      R"(Storage upload failed: 403 Forbidden - {"statusCode":"403","error":"Unauthorized","message":"new row violates row-level security policy"})");
  Json objects = standin_->rows("storage_objects");
  // Only one object row exists, so neither the repeat nor the refused upload stored anything; size
  // 14 is the length of "OggS recording".
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].at("name"), "u1/m1.ogg");
  EXPECT_EQ(objects[0].at("size"), 14);
  EXPECT_EQ(objects[0].at("mimetype"), "audio/ogg");

  EXPECT_EQ(text_of(c.update_meeting_sync("tok1", "m1", "synced")), "done");
  // m2 belongs to u2, so no row changes, yet the call counts as done; the loop below checks that
  // only m1 was marked synced and the rest read "pending".
  EXPECT_EQ(text_of(c.update_meeting_sync("tok1", "m2", "synced")), "done");
  for (const auto& row : standin_->rows("meetings")) {
    EXPECT_EQ(row.at("sync_status"), row.at("id") == "m1" ? "synced" : "pending");
  }

  // A token the backend does not accept is "Auth expired" for every request.
  EXPECT_EQ(text_of(c.meeting_exists("stale", "m1")), "Auth expired");
  // A stale token meets the same rule on each of the five routes.
  EXPECT_EQ(text_of(c.validate_upload("stale", 1, "p")), "Auth expired");
  EXPECT_EQ(text_of(c.object_exists("stale", "u1/m1.ogg")), "Auth expired");
  EXPECT_EQ(text_of(c.upload_object("stale", "u1/m9.ogg", "audio/ogg", dir_ / "rec.ogg")), "Auth expired");
  EXPECT_EQ(text_of(c.update_meeting_sync("stale", "m1", "failed")), "Auth expired");
}

}  // namespace
}  // namespace quorvel::upload
