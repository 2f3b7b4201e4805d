// The upload client over the scripted fake HTTP client: exact texts where the
// transport's own words matter, and the fake's own contract (per-route queues,
// recorded requests, nothing sent twice).
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include "base/log.h"
#include "support/fake_http_client.h"
#include "upload/supabase.h"

namespace quorvel::upload {
namespace {

using testing::FakeHttpClient;

BackendSettings fake_settings() {
  BackendSettings s;
  s.base_url = "https://backend.example";
  s.publishable_key = "key";
  return s;
}

TEST(SupabaseOverFake, TransportErrorsCarryTheClientsText) {
  FakeHttpClient http;
  SupabaseClient c(http, fake_settings());
  // Each fail or respond call queues one answer for a method and path; the lookup uses the GET
  // answer and the sync update the PATCH answer, and each transport error's own text follows "HTTP
  // error: ".
  http.fail("GET", "/rest/v1/meetings", HttpError{HttpError::Kind::Connect, "connect failed (example)"});
  http.fail("PATCH", "/rest/v1/meetings", HttpError{HttpError::Kind::Timeout, "timed out (example)"});
  auto lookup = c.meeting_exists("t", "m");
  ASSERT_FALSE(lookup.ok());
  EXPECT_EQ(lookup.error().kind(), UploadError::Kind::Http);
  EXPECT_EQ(lookup.error().display(), "HTTP error: connect failed (example)");
  auto sync = c.update_meeting_sync("t", "m", "failed");
  ASSERT_FALSE(sync.ok());
  EXPECT_EQ(sync.error().display(), "HTTP error: timed out (example)");

  // The listing never fails the upload on a bad body, but a transport error is still an error.
  http.respond("POST", "/storage/v1/object/list/meeting-files", 200, "");
  // This first call uses the one scripted empty 200, which the listing reads as "not found"; the
  // second call finds that queue empty and gets the fake's own transport error.
  EXPECT_FALSE(c.object_exists("t", "u/m.ogg").value());
  auto list = c.object_exists("t", "u/m.ogg");
  ASSERT_FALSE(list.ok());
  EXPECT_EQ(list.error().display(),
            "HTTP error: no scripted answer for POST /storage/v1/object/list/meeting-files");
}

TEST(SupabaseOverFake, RequestsCarryTheirLimitsAndGoOutOnce) {
  FakeHttpClient http;
  BackendSettings s = fake_settings();
  SupabaseClient c(http, s);
  http.respond("GET", "/rest/v1/meetings", 200, "[]");
  http.respond("POST", "/functions/v1/validate-upload", 200, "{}");
  http.respond("POST", "/storage/v1/object/meeting-files/u/m.ogg", 500, "x");
  ASSERT_TRUE(c.meeting_exists("t", "m").ok());
  ASSERT_TRUE(c.validate_upload("t", 0, "p").ok());
  ASSERT_FALSE(c.upload_object("t", "u/m.ogg", "audio/ogg", "/nonexistent/file.ogg").ok());
  // Three requests are recorded in call order: the lookup carries the call timeout (10000 ms with
  // default settings), the validation its JSON body, and the upload the longer upload limit
  // (120000 ms).
  auto sent = http.requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].url, "https://backend.example/rest/v1/meetings");
  EXPECT_EQ(sent[0].timeout, std::chrono::milliseconds(10000));
  // fileSize is the byte count in MiB as a floating number, so 0 bytes goes out as 0.0.
  EXPECT_EQ(sent[1].body, R"({"fileSize":0.0,"projectId":"p"})");
  EXPECT_EQ(sent[2].timeout, std::chrono::milliseconds(120000));
  EXPECT_EQ(sent[2].body_file, std::filesystem::path("/nonexistent/file.ogg"));
  EXPECT_TRUE(sent[2].body.empty()) << "the file is streamed, never read into memory here";
  // Nothing is left queued, so each scripted answer was used by exactly one request.
  EXPECT_EQ(http.pending(), 0u);
}

TEST(SupabaseOverFake, RefusedSyncUpdateIsAWarningAndCountsAsDone) {
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
  sink->set_pattern("%l %n %v");
  auto logger = log::logger("quorvel_lib::upload::supabase");
  logger->sinks().push_back(sink);
  // The warn filter lets the client's warning through; the sink and the filter are removed again
  // before the lines are read so later tests are unaffected.
  log::set_filter(log::parse_filter("quorvel_lib::upload=warn"));

  FakeHttpClient http;
  SupabaseClient c(http, fake_settings());
  http.respond("PATCH", "/rest/v1/meetings", 404, "nope");
  http.respond("PATCH", "/rest/v1/meetings", 204, "");
  // The first call takes the 404 and the second the 204; both count as done, and only the 404
  // writes the single warning checked below.
  EXPECT_TRUE(c.update_meeting_sync("t", "m-9", "synced").ok());
  EXPECT_TRUE(c.update_meeting_sync("t", "m-9", "synced").ok());

  logger->sinks().pop_back();
  log::set_filter(log::parse_filter(""));
  auto lines = sink->last_formatted();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(
      lines[0],
      "warning quorvel_lib::upload::supabase Failed to update meeting m-9 sync_status to synced: nope\n");
}

}  // namespace
}  // namespace quorvel::upload
