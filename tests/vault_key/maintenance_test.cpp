/*
 * Tests the maintenance check and the machine identifier over scripted sources. check_maintenance
 * runs against a FakeHttpClient, covering which bodies read as true, false or an error and the
 * exact request sent. MaintenanceClient is checked for building its HTTP client once under
 * concurrent first calls with the build's backend settings. The machine id tests cover the HMAC,
 * get_machine_id's stability and error prefix, and the order in which FileMachineIdSource tries
 * its files.
 */
#include "commands/maintenance.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "base/build_config.h"
#include "platform/machine_id.h"
#include "support/fake_http_client.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {
using testing::FakeHttpClient;
using testing::http_answer;

constexpr const char* kBase = "http://127.0.0.1:54321";
constexpr const char* kKey = "sb_publishable_test_key_00000000000000000000000";
// The full request URL with its query; check_maintenance quotes it in body-decoding errors.
constexpr const char* kUrl =
    "http://127.0.0.1:54321/rest/v1/system_settings?key=eq.maintenance_mode_enabled&select=value";

// Only the first array element decides: it must be an object whose value is boolean true or
// exactly the string "true". The status code is ignored. For ["true",{"value":true}] the first
// element is a string, so the flag is false.
TEST(CheckMaintenance, FlagTable) {
  struct Case {
    const char* name;
    long status;
    const char* body;
    bool flag;
  } cases[] = {
      {"string true", 200, R"([{"value":"true"}])", true},
      {"boolean true", 200, R"([{"value":true}])", true},
      {"status is not looked at", 503, R"([{"value":true}])", true},
      {"empty array", 200, "[]", false},
      {"string false", 200, R"([{"value":"false"}])", false},
      {"TRUE in capitals", 200, R"([{"value":"TRUE"}])", false},
      {"boolean false", 200, R"([{"value":false}])", false},
      {"number one", 200, R"([{"value":1}])", false},
      {"null", 200, R"([{"value":null}])", false},
      {"no value member", 200, R"([{"key":"maintenance_mode_enabled"}])", false},
      {"first element not an object", 200, R"(["true",{"value":true}])", false},
      {"only the first element counts", 200, R"([{"value":false},{"value":true}])", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fake per case keeps one case's request from counting in another.
    FakeHttpClient http({http_answer(c.status, c.body)});
    auto flag = commands::check_maintenance(http, kBase, kKey);
    ASSERT_TRUE(flag.ok()) << flag.error();
    EXPECT_EQ(*flag, c.flag);
  }
}

// Bodies that are not a JSON array fail with "error decoding response body from <url>: " plus the
// reason, whatever the status.
TEST(CheckMaintenance, BodiesThatAreNotAnArrayAreErrorsNotFalse) {
  struct Case {
    const char* name;
    long status;
    const char* body;
    std::string error;
  } cases[] = {
      {"error status with an object", 401, R"({"message":"Invalid API key"})",
       std::string("error decoding response body from ") + kUrl + ": expected a JSON array, found object"},
      {"empty body", 200, "", std::string("error decoding response body from ") + kUrl + ": empty body"},
      {"not JSON", 502, "<html>Bad gateway</html>",
       std::string("error decoding response body from ") + kUrl + ": not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHttpClient http({http_answer(c.status, c.body)});
    auto flag = commands::check_maintenance(http, kBase, kKey);
    ASSERT_FALSE(flag.ok());
    EXPECT_EQ(flag.error(), c.error);
  }
}

TEST(CheckMaintenance, RefusedConnectionGivesTheClientsText) {
  // Transport errors are passed on with the client's text unchanged, with no prefix added.
  const std::string text = std::string("error sending request for url (") + kUrl + "): Connection refused";
  FakeHttpClient http({Err(HttpError{HttpError::Kind::Connect, text})});
  auto flag = commands::check_maintenance(http, kBase, kKey);
  ASSERT_FALSE(flag.ok());
  EXPECT_EQ(flag.error(), text);
}

// The query travels as separate fields rather than in the URL, the publishable key goes in both
// apikey and a Bearer authorization header, and the timeouts are 10 s to connect and 30 s overall.
TEST(CheckMaintenance, SendsTheQueryHeadersAndTimeouts) {
  FakeHttpClient http({http_answer(200, "[]")});
  ASSERT_TRUE(commands::check_maintenance(http, kBase, kKey).ok());
  auto sent = http.requests();
  ASSERT_EQ(sent.size(), 1u);
  const HttpRequest& r = sent[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.url, "http://127.0.0.1:54321/rest/v1/system_settings");
  EXPECT_EQ(r.query, (HttpFields{{"key", "eq.maintenance_mode_enabled"}, {"select", "value"}}));
  EXPECT_EQ(r.headers, (HttpFields{{"apikey", kKey}, {"Authorization", std::string("Bearer ") + kKey}}));
  EXPECT_EQ(r.connect_timeout, std::chrono::seconds(10));
  EXPECT_EQ(r.timeout, std::chrono::seconds(30));
  EXPECT_TRUE(r.body.empty());
}

// Four threads make their first check at once; the factory must run only once, and all four
// requests then go through that one client.
TEST(MaintenanceClient, BuildsOneClientForConcurrentFirstCallsAndUsesTheBuildSettings) {
  auto http =
      std::make_shared<FakeHttpClient>(std::vector<Result<HttpResponse, HttpError>>{http_answer(200, "[]")});
  // Atomic because the factory could be entered from several threads at once.
  std::atomic<int> built{0};
  commands::MaintenanceClient client([&] {
    ++built;
    return http;
  });
  std::vector<std::thread> callers;
  for (int i = 0; i < 4; ++i) callers.emplace_back([&] { EXPECT_TRUE(client.check().ok()); });
  for (auto& t : callers) t.join();
  EXPECT_EQ(built.load(), 1);
  auto sent = http->requests();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].url, std::string(build::kBackendUrl) + "/rest/v1/system_settings");
  // headers[0] is apikey, going by the header order checked above.
  EXPECT_EQ(sent[0].headers[0].second, build::kBackendPublishableKey);
}

// ---- Machine identifier -----------------------------------------------------

class FixedMachineId final : public platform::MachineIdSource {
 public:
  // Takes a Result so a test can hand get_machine_id either an id or a failure.
  explicit FixedMachineId(Result<std::string> id) : id_(std::move(id)) {}
  Result<std::string> system_id() override { return id_; }

 private:
  Result<std::string> id_;
};

// machine_id_hmac takes the message first and the key second, as these vectors show, and answers
// in lowercase hex.
TEST(MachineId, HmacSha256Vectors) {
  // RFC 4231 test case 2, and a key longer than the block size (case 6).
  EXPECT_EQ(platform::machine_id_hmac("what do ya want for nothing?", "Jefe"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(platform::machine_id_hmac("Test Using Larger Than Block-Size Key - Hash Key First",
                                      std::string(131, '\xaa')),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

// The id is a 64-character lowercase hex HMAC of the system id under the build key: equal for the
// same source, different for another.
TEST(MachineId, StableLowercaseHexPerInstallation) {
  FixedMachineId here(std::string("0123456789abcdef0123456789abcdef"));
  FixedMachineId other(std::string("fedcba9876543210fedcba9876543210"));
  auto a = platform::get_machine_id(here);
  auto b = platform::get_machine_id(here);
  auto c = platform::get_machine_id(other);
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  EXPECT_EQ(*a, *b);
  EXPECT_NE(*a, *c);
  EXPECT_EQ(a->size(), 64u);
  EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(*a, platform::machine_id_hmac("0123456789abcdef0123456789abcdef", build::kMachineIdKey));
}

TEST(MachineId, SourceFailureIsPrefixed) {
  // The source's error text is kept whole behind the "Failed to get machine ID: " prefix.
  FixedMachineId broken(Err(std::string("/etc/machine-id: No such file or directory (os error 2)")));
  auto id = platform::get_machine_id(broken);
  ASSERT_FALSE(id.ok());
  EXPECT_EQ(id.error(), "Failed to get machine ID: /etc/machine-id: No such file or directory (os error 2)");
}

// The paths are tried in order; a missing or whitespace-only file moves on to the next, and the
// trailing newline is not part of the id.
TEST(FileMachineIdSource, FirstNonBlankFileWins) {
  testing::TempDir dir;
  const auto primary = dir / "machine-id";
  const auto fallback = dir / "dbus-machine-id";
  std::ofstream(fallback) << "fallbackid\n";

  platform::FileMachineIdSource source({primary, fallback});
  EXPECT_EQ(source.system_id().value_or("?"), "fallbackid") << "a missing first file falls back";

  // The stream truncates, so the primary file now holds only blanks.
  std::ofstream(primary) << "  \n";
  EXPECT_EQ(source.system_id().value_or("?"), "fallbackid") << "a blank first file falls back";

  std::ofstream(primary) << "primaryid\n";
  EXPECT_EQ(source.system_id().value_or("?"), "primaryid");

  // When every path fails, each path's error is joined with "; " in the order tried.
  platform::FileMachineIdSource none({dir / "a", dir / "b"});
  auto missing = none.system_id();
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), (dir / "a").string() + ": No such file or directory (os error 2); " +
                                 (dir / "b").string() + ": No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quorvel
