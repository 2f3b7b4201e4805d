// The maintenance check against the backend stand-in over the real HTTP
// client: the flag as the table holds it, the exact request, and the answers
// that are no flag (an error status, an empty body, a refused connection).
#include <gtest/gtest.h>

#include <cctype>
#include <memory>

#include "base/build_config.h"
#include "commands/maintenance.h"
#include "platform/curl_http_client.h"
#include "support/backend_standin.h"

namespace quorvel::commands {
namespace {

class MaintenanceStandinTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto started = testing::BackendStandin::start();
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
    standin_->clear_log();
  }
  Result<bool> check() {
    return check_maintenance(http_, standin_->url(), testing::BackendStandin::kPublishableKey);
  }

  static testing::BackendStandin* standin_;
  CurlHttpClient http_;
};
testing::BackendStandin* MaintenanceStandinTest::standin_ = nullptr;

TEST_F(MaintenanceStandinTest, ReadsTheFlagWithTheKeyAsCredentials) {
  auto off = check();
  ASSERT_TRUE(off.ok()) << off.error();
  EXPECT_FALSE(*off);

  const Json log = standin_->log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["method"], "GET");
  EXPECT_EQ(log[0]["target"], "/rest/v1/system_settings?key=eq.maintenance_mode_enabled&select=value");
  bool saw_key = false, saw_bearer = false;
  for (const auto& header : log[0]["headers"]) {
    std::string name = header[0];
    const std::string value = header[1];
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (name == "apikey") saw_key = value == testing::BackendStandin::kPublishableKey;
    if (name == "authorization")
      saw_bearer = value == std::string("Bearer ") + testing::BackendStandin::kPublishableKey;
  }
  EXPECT_TRUE(saw_key);
  EXPECT_TRUE(saw_bearer);

  // The hosted table answers the flag as a JSON value; the stand-in scripts it.
  standin_->fault(
      Json::parse(R"({"path": "/rest/v1/system_settings", "status": 200, "body": [{"value": true}]})"));
  auto on = check();
  ASSERT_TRUE(on.ok()) << on.error();
  EXPECT_TRUE(*on);
}

TEST_F(MaintenanceStandinTest, AnswersThatCarryNoFlag) {
  struct Case {
    const char* name;
    Json fault;
    bool ok;  // a flag (false) rather than an error
  };
  const Case cases[] = {
      {"error status with a JSON error body",
       Json::parse(R"({"path": "/rest/v1/system_settings", "status": 500,
         "body": {"message": "boom"}})"),
       false},
      {"error status with an empty array", Json::parse(R"({"path": "/rest/v1/system_settings", "status": 503,
         "body": []})"),
       true},
      {"empty body", Json::parse(R"({"path": "/rest/v1/system_settings", "status": 200, "body": ""})"),
       false},
      {"dropped connection", Json::parse(R"({"path": "/rest/v1/system_settings", "drop": true, "count": 0})"),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    standin_->clear_faults();
    standin_->fault(c.fault);
    auto result = check();
    EXPECT_EQ(result.ok(), c.ok);
    if (result.ok()) {
      EXPECT_FALSE(*result);
    }
  }
  standin_->clear_faults();
}

TEST(MaintenanceRefused, ARefusedConnectionIsAnError) {
  CurlHttpClient http;
  // Port 9 on loopback: nothing listens there in the test environment.
  auto result = check_maintenance(http, "http://127.0.0.1:9", "key");
  ASSERT_FALSE(result.ok());
  EXPECT_FALSE(result.error().empty());
}

}  // namespace
}  // namespace quorvel::commands
