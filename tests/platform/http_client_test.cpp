// CurlHttpClient against the backend stand-in on 127.0.0.1: what goes out on
// the wire (read back from the stand-in's request log), how answers and bodies
// come back, and how each transport failure is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/curl_http_client.h"
#include "platform/http_status.h"
#include "platform/url_encode.h"
#include "support/backend_standin.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using testing::BackendStandin;

// Reads the whole file as raw bytes. If the file cannot be opened, nothing is copied and the
// result is an empty string; the declined-download check at the end of the streaming test relies
// on that.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Binary mode keeps the 70000-byte pattern unchanged, including its carriage-return and line-feed
// bytes, on platforms that translate line ends in text mode.
void write_file(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// The value of the first header `name` (any case) of a logged request.
std::string logged_header(const Json& entry, const std::string& name) {
  for (const auto& pair : entry.at("headers")) {
    std::string n = pair.at(0).get<std::string>();
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n == name) return pair.at(1).get<std::string>();
  }
  // The "<absent>" sentinel keeps a missing header apart from one sent with an empty value; the
  // X-Extra check depends on that difference.
  return "<absent>";
}

class HttpClientTest : public ::testing::Test {
 protected:
  // If start fails, the ASSERT returns early and standin_ stays null. SetUp then fails each test
  // on that instead of dereferencing it.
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
    standin_->reset();
  }

  // An empty log gives a null Json, so a later .at() on it throws and fails the test instead of
  // reading a stale entry.
  Json last_logged() {
    Json log = standin_->log();
    return log.empty() ? Json() : log.back();
  }

  static BackendStandin* standin_;
  CurlHttpClient client_{CurlHttpOptions{std::chrono::seconds(20), std::chrono::seconds(5)}};
};
// Null until SetUpTestSuite runs; the SetUp check catches a failed start.
BackendStandin* HttpClientTest::standin_ = nullptr;

// 299 and 599 lie in the usual ranges but have no phrase. They still come back prefixed with their
// number.
TEST(HttpStatusText, StandardPhrasesAndUnknownCodes) {
  struct Case {
    long code;
    const char* text;
  } cases[] = {{200, "200 OK"},
               {404, "404 Not Found"},
               {409, "409 Conflict"},
               {413, "413 Payload Too Large"},
               {416, "416 Range Not Satisfiable"},
               {500, "500 Internal Server Error"},
               {599, "599 <unknown status code>"},
               {299, "299 <unknown status code>"}};
  // Each expected text is the number, a space, then the phrase.
  for (const auto& c : cases) EXPECT_EQ(http_status_text(c.code), c.text);
}

TEST(UrlEncode, FormValuesAndPathSegments) {
  // Letters, dots and underscores pass through form encoding unchanged.
  EXPECT_EQ(form_encode("eq.maintenance_mode_enabled"), "eq.maintenance_mode_enabled");
  // Form encoding turns a space into '+' and escapes '&', '=', '+', '/' and '?'. So "a b&c"
  // becomes "a+b%26c", and a literal '+' cannot be read back as a space.
  EXPECT_EQ(form_encode("a b&c=d+e/f?"), "a+b%26c%3Dd%2Be%2Ff%3F");
  // Each byte of a multi-byte sequence is escaped on its own. '~' is escaped here but '*' is kept.
  EXPECT_EQ(form_encode("\xC3\xA9~*"), "%C3%A9%7E*");
  // A path segment uses %20 for a space, not '+'.
  EXPECT_EQ(percent_encode_segment("meeting 2.ogg"), "meeting%202.ogg");
  // '/' is escaped inside a segment, so "a/../b" stays one segment with no separators. '?' and '#'
  // are escaped too.
  EXPECT_EQ(percent_encode_segment("a/../b?x#y"), "a%2F..%2Fb%3Fx%23y");
  // '-', '_', '~' and '.' stay literal in a segment, unlike '~' in form encoding.
  EXPECT_EQ(percent_encode_segment("u-1_~.ogg"), "u-1_~.ogg");
}

TEST(RequestChecks, SchemeHostAndHeaderRules) {
  struct Case {
    const char* name;
    const char* url;
    bool release;
    bool allowed;
  } cases[] = {
      {"https anywhere", "https://backend.example/rest/v1/x", true, true},
      {"http loopback in a test build", "http://127.0.0.1:5/x", false, true},
      {"http localhost in a test build", "http://localhost:5/x", false, true},
      {"http ipv6 loopback in a test build", "http://[::1]:5/x", false, true},
      {"http loopback in a release build", "http://127.0.0.1:5/x", true, false},
      {"http elsewhere in a test build", "http://backend.example/x", false, false},
      {"loopback-looking host name", "http://127.0.0.1.example/x", false, false},
      {"other scheme", "ftp://127.0.0.1/x", false, false},
      {"not a URL", "no url", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto st = check_request_target(c.url, c.release);
    EXPECT_EQ(st.ok(), c.allowed);
    if (!st.ok()) {
      // Every refused target reports the same kind, Refused.
      EXPECT_EQ(st.error().kind, HttpError::Kind::Refused);
    }
  }
  // A tab inside a header value is accepted.
  EXPECT_TRUE(check_header("Authorization", "Bearer abc\tdef").ok());
  // CR LF, a lone LF, an embedded NUL and DEL must each be rejected. The NUL case is built with an
  // explicit length of 3 so the NUL byte is not cut off.
  const std::string bad_values[] = {"Bearer x\r\nX-Evil: 1", "x\ny", std::string("a\0b", 3), "x\x7f"};
  for (const auto& bad : bad_values) {
    auto st = check_header("Authorization", bad);
    ASSERT_FALSE(st.ok());
    // Only the first value contains "Evil". The check makes sure the error message does not echo
    // that header value.
    EXPECT_EQ(st.error().message.find("Evil"), std::string::npos) << "the value must not be shown";
  }
  // Header names containing a space or a colon are rejected.
  EXPECT_FALSE(check_header("Bad Name", "v").ok());
  EXPECT_FALSE(check_header("X:y", "v").ok());
}

TEST_F(HttpClientTest, QueryPairsAreFormEncodedInOrderAndHeadersGoOutAsGiven) {
  HttpRequest req;
  req.url = standin_->url() + "/probe/path";
  // Pairs go out in the order given, each value form-encoded. For example "a b&c=d" becomes
  // "a+b%26c%3Dd", as the target check below expects.
  req.query = {{"key", "eq.maintenance_mode_enabled"}, {"select", "value"}, {"q", "a b&c=d"}};
  req.headers = {{"apikey", "k1"}, {"Authorization", "Bearer t1"}, {"X-Extra", ""}};
  auto r = client_.send(req);
  ASSERT_TRUE(r.ok()) << r.error().message;
  // A non-2xx answer is still an ok result; send reports HTTP statuses as data, not as errors.
  EXPECT_EQ(r->status, 401);  // the stand-in refuses a wrong key
  Json e = last_logged();
  EXPECT_EQ(e.at("method"), "GET");
  EXPECT_EQ(e.at("target"), "/probe/path?key=eq.maintenance_mode_enabled&select=value&q=a+b%26c%3Dd");
  EXPECT_EQ(logged_header(e, "apikey"), "k1");
  EXPECT_EQ(logged_header(e, "authorization"), "Bearer t1");
  // A header with an empty value is still sent and logged with an empty value.
  EXPECT_EQ(logged_header(e, "x-extra"), "");
  // The client must not add an Expect header of its own.
  EXPECT_EQ(logged_header(e, "expect"), "<absent>");
  // A GET with no body sends zero body bytes.
  EXPECT_EQ(e.at("bodySize"), 0);
  // Answer headers come back lower-cased.
  bool saw_content_type = false;
  for (const auto& [name, value] : r->headers) {
    // Each answer header name must equal its own lower-cased copy.
    EXPECT_EQ(name, [&] {
      std::string l = name;
      for (char& c : l) c = static_cast<char>(std::tolower(c));
      return l;
    }());
    // Matching at position 0 lets parameters such as a charset follow the media type.
    if (name == "content-type") saw_content_type = value.find("application/json") == 0;
  }
  EXPECT_TRUE(saw_content_type);
}

TEST_F(HttpClientTest, BodiesFromMemoryAndFromFileArriveByteForByte) {
  testing::TempDir dir;
  std::string binary;
  // Byte i is i*7 mod 256; for example i=37 gives 259 mod 256 = 3. Since 7 is odd, every byte
  // value occurs, and the total exceeds 64 KiB.
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>(i * 7 % 256);
  write_file(dir / "body.bin", binary);
  struct Case {
    const char* name;
    const char* method;
    std::string body;
    bool from_file;
    const char* content_type;
  } cases[] = {
      {"json post", "POST", R"({"fileSize":1.0,"projectId":"p"})", false, "application/json"},
      {"patch", "PATCH", R"({"sync_status":"synced"})", false, "application/json"},
      {"empty post", "POST", "", false, nullptr},
      {"file post", "POST", binary, true, "audio/ogg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is cleared per case, so last_logged refers to this case's request.
    standin_->clear_log();
    HttpRequest req;
    req.method = c.method;
    req.url = standin_->url() + "/probe";
    if (c.content_type) req.headers = {{"Content-Type", c.content_type}};
    // A file body and a memory body take different paths in the client; both must produce the same
    // wire bytes.
    if (c.from_file)
      req.body_file = dir / "body.bin";
    else
      req.body = c.body;
    auto r = client_.send(req);
    ASSERT_TRUE(r.ok()) << r.error().message;
    Json e = last_logged();
    EXPECT_EQ(e.at("method"), c.method);
    EXPECT_EQ(e.at("bodySize"), c.body.size());
    EXPECT_EQ(BackendStandin::decode_base64(e.at("bodyBase64")), c.body);
    EXPECT_EQ(logged_header(e, "content-type"), c.content_type ? c.content_type : "<absent>");
    // Content-Length is always sent, even for a file body and as "0" for an empty one.
    EXPECT_EQ(logged_header(e, "content-length"), std::to_string(c.body.size()));
  }
}

TEST_F(HttpClientTest, ResponseBodyStreamsToAFileOrToTheCaller) {
  testing::TempDir dir;
  write_file(standin_->files_dir() / "model.bin", "0123456789");
  // The file already holds the first four bytes. "bytes=4-" fetches the rest, and the client
  // appends it, so the file ends as the full ten bytes.
  write_file(dir / "partial", "0123");

  HttpRequest req;
  req.url = standin_->url() + "/__files/model.bin";
  req.headers = {{"Range", "bytes=4-"}};
  req.response_file = dir / "partial";
  auto r = client_.send(req);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->status, 206);
  // When response_file is set, the body goes to the file and r->body stays empty.
  EXPECT_TRUE(r->body.empty());
  EXPECT_EQ(read_file(dir / "partial"), "0123456789");

  // Pieces to the caller, who sees the head first and may stop.
  std::string got;
  long head_status = 0;
  HttpRequest pieces;
  pieces.url = standin_->url() + "/__files/model.bin";
  // on_head sees the status before any body byte arrives; returning true lets the transfer
  // continue.
  pieces.on_head = [&](long status, const HttpFields&) {
    head_status = status;
    return true;
  };
  pieces.on_body = [&](std::string_view p) {
    got += p;
    return true;
  };
  ASSERT_TRUE(client_.send(pieces).ok());
  EXPECT_EQ(head_status, 200);
  EXPECT_EQ(got, "0123456789");

  // A false return from on_body stops the transfer, and send reports Aborted instead of a partial
  // success.
  pieces.on_body = [&](std::string_view) { return false; };
  auto stopped = client_.send(pieces);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().kind, HttpError::Kind::Aborted);

  // Declining at the head keeps the status and stores no body.
  HttpRequest missing;
  missing.url = standin_->url() + "/__files/nothing.bin";
  missing.response_file = dir / "untouched";
  // A false return from on_head declines the body. The result is still ok with the 404 status, and
  // read_file gives "" because nothing was written to the file.
  missing.on_head = [](long status, const HttpFields&) { return status >= 200 && status < 300; };
  auto declined = client_.send(missing);
  ASSERT_TRUE(declined.ok()) << declined.error().message;
  EXPECT_EQ(declined->status, 404);
  EXPECT_EQ(read_file(dir / "untouched"), "");
}

// libcurl sends a request again on a fresh connection when a reused one dies
// before any answer; the body must then go out again from its first byte.
TEST_F(HttpClientTest, BodyIsRewoundWhenARequestIsSentAgain) {
  testing::TempDir dir;
  const std::string bytes(2000, 'r');
  write_file(dir / "body.bin", bytes);
  for (bool from_file : {false, true}) {
    SCOPED_TRACE(from_file ? "file body" : "memory body");
    HttpRequest warm;
    warm.url = standin_->url() + "/probe";
    // This GET leaves a kept-alive connection, so the POST below can go out on a reused one.
    ASSERT_TRUE(client_.send(warm).ok());  // leaves a kept-alive connection
    standin_->clear_log();
    standin_->fault(Json{{"method", "POST"}, {"path", "/probe"}, {"drop", true}});
    HttpRequest req;
    req.method = "POST";
    req.url = standin_->url() + "/probe";
    if (from_file)
      req.body_file = dir / "body.bin";
    else
      req.body = bytes;
    auto r = client_.send(req);
    Json log = standin_->log();
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log[0].value("dropped", false));
    // Either outcome is accepted, since it depends on when the drop lands relative to the upload.
    if (r.ok()) {
      ASSERT_EQ(log.size(), 2u);
      // The second logged request must carry the whole body again from its first byte.
      EXPECT_EQ(BackendStandin::decode_base64(log[1].at("bodyBase64")), bytes);
    } else {
      // The drop came while the body was still going out: no second attempt.
      EXPECT_EQ(r.error().message.find("rewind"), std::string::npos) << r.error().message;
      EXPECT_EQ(log.size(), 1u);
    }
  }
}

TEST_F(HttpClientTest, RedirectsAndStallsFollowTheClientsOptions) {
  write_file(standin_->files_dir() / "model.bin", "0123456789");
  // /moved answers 302 pointing at the model file.
  auto redirect = Json{
      {"path", "/moved"}, {"status", 302}, {"headers", {{"location", "/__files/model.bin"}}}, {"count", 0}};
  standin_->fault(redirect);
  HttpRequest req;
  req.url = standin_->url() + "/moved";
  long head_status = 0;
  req.on_head = [&](long status, const HttpFields&) {
    head_status = status;
    return true;
  };

  // client_ sets only its first two options and does not follow the 302.
  auto plain = client_.send(req);  // follows nothing by default
  ASSERT_TRUE(plain.ok()) << plain.error().message;
  EXPECT_EQ(plain->status, 302);

  // This client differs from client_ in its last option, set to 10 here, and with it the 302 is
  // followed.
  CurlHttpClient following{CurlHttpOptions{{}, std::chrono::seconds(5), {}, 10}};
  auto followed = following.send(req);
  ASSERT_TRUE(followed.ok()) << followed.error().message;
  EXPECT_EQ(followed->status, 200);
  // on_head is called only for the final 200 answer, not for the 302 before it.
  EXPECT_EQ(head_status, 200) << "the head callback sees only the final answer";
  EXPECT_EQ(followed->body, "0123456789");

  standin_->fault(
      Json{{"path", "/loop"}, {"status", 302}, {"headers", {{"location", "/loop"}}}, {"count", 0}});
  req.url = standin_->url() + "/loop";
  auto looped = following.send(req);
  ASSERT_FALSE(looped.ok());
  EXPECT_EQ(looped.error().kind, HttpError::Kind::Other);

  // No byte for longer than the stall limit ends the transfer as a time-out,
  // although the request has no overall limit.
  CurlHttpClient stalling{CurlHttpOptions{{}, std::chrono::seconds(5), std::chrono::seconds(1), 0}};
  standin_->fault(Json{{"path", "/__files/model.bin"}, {"delayMs", 4000}});
  HttpRequest slow;
  slow.url = standin_->url() + "/__files/model.bin";
  auto stalled = stalling.send(slow);
  ASSERT_FALSE(stalled.ok());
  EXPECT_EQ(stalled.error().kind, HttpError::Kind::Timeout);
}

TEST_F(HttpClientTest, OneClientServesManyThreads) {
  write_file(standin_->files_dir() / "f.bin", "payload");
  // Six threads, each sending five requests through the one shared client_, give 30 requests in
  // all.
  constexpr int kThreads = 6, kEach = 5;
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop variable changes while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        HttpRequest req;
        req.url = standin_->url() + "/__files/f.bin";
        req.headers = {{"X-Thread", std::to_string(t)}};
        auto r = client_.send(req);
        // ok is atomic because every thread increments it concurrently.
        if (r.ok() && r->status == 200 && r->body == "payload") ++ok;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(ok.load(), kThreads * kEach);
}

TEST_F(HttpClientTest, ProgressReportsUploadBytesAndCanAbort) {
  testing::TempDir dir;
  // A 4 MiB, that is 4194304-byte, file body for the upload.
  write_file(dir / "big.bin", std::string(4 * 1024 * 1024, 'x'));
  std::uint64_t last_done = 0, last_total = 0;
  HttpRequest req;
  req.method = "POST";
  req.url = standin_->url() + "/probe";
  req.body_file = dir / "big.bin";
  req.on_progress = [&](std::uint64_t done, std::uint64_t total) {
    // Only reports whose total equals the file size are kept. Taking the max means a late, smaller
    // report cannot lower the figure.
    if (total == 4u * 1024 * 1024) {
      last_done = std::max(last_done, done);
      last_total = total;
    }
    return true;
  };
  ASSERT_TRUE(client_.send(req).ok());
  EXPECT_EQ(last_total, 4u * 1024 * 1024);
  EXPECT_EQ(last_done, 4u * 1024 * 1024);

  // A false return from on_progress stops the upload, and send reports Aborted.
  req.on_progress = [](std::uint64_t, std::uint64_t) { return false; };
  auto aborted = client_.send(req);
  ASSERT_FALSE(aborted.ok());
  EXPECT_EQ(aborted.error().kind, HttpError::Kind::Aborted);
}

TEST_F(HttpClientTest, TransportFailuresHaveAKindAndATextNamingTheUrl) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    // A null fault means no fault is configured for that case.
    Json fault;  // null: none
    std::string url;
    std::chrono::milliseconds timeout;
    std::optional<std::filesystem::path> body_file;
    HttpFields headers;
    HttpError::Kind kind;
  } cases[] = {
      {"dropped connection",
       Json{{"path", "/probe"}, {"drop", true}},
       "/probe",
       {},
       {},
       {},
       HttpError::Kind::Other},
      {"no answer in time",
       Json{{"path", "/probe"}, {"delayMs", 3000}},
       "/probe",
       std::chrono::milliseconds(300),
       {},
       {},
       HttpError::Kind::Timeout},
      {"body ends early",
       Json{{"path", "/__files/f.bin"}, {"dropAfterBytes", 3}},
       "/__files/f.bin",
       {},
       {},
       {},
       HttpError::Kind::Other},
      {"connection refused", nullptr, "http://127.0.0.1:1/probe", {}, {}, {}, HttpError::Kind::Connect},
      {"plain http off loopback",
       nullptr,
       "http://backend.example/probe",
       {},
       {},
       {},
       HttpError::Kind::Refused},
      {"header with a line break",
       nullptr,
       "/probe",
       {},
       {},
       {{"Authorization", "Bearer a\r\nX: y"}},
       HttpError::Kind::Refused},
      {"missing body file", nullptr, "/probe", {}, dir / "absent.bin", {}, HttpError::Kind::Io},
  };
  // The ten-byte file lets the "body ends early" fault cut the answer after 3 bytes.
  write_file(standin_->files_dir() / "f.bin", "0123456789");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Faults are cleared each case so an earlier case's fault does not affect this one.
    standin_->clear_faults();
    if (!c.fault.is_null()) standin_->fault(c.fault);
    HttpRequest req;
    // POST is used only when a body file is given, so the missing-file case must fail as Io.
    req.method = c.body_file ? "POST" : "GET";
    req.url = c.url.rfind("http", 0) == 0 ? c.url : standin_->url() + c.url;
    // Only the "no answer in time" case sets a timeout, 300 ms against a 3000 ms delay, which must
    // end as Timeout.
    req.timeout = c.timeout;
    req.body_file = c.body_file;
    req.headers = c.headers;
    auto r = client_.send(req);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, c.kind) << r.error().message;
    // The message must name the URL up to any query string.
    EXPECT_NE(r.error().message.find(req.url.substr(0, req.url.find('?'))), std::string::npos)
        << r.error().message;
    // The message must not echo the refused header value.
    EXPECT_EQ(r.error().message.find("X: y"), std::string::npos);
  }
}

}  // namespace
}  // namespace quorvel
