// A test fixture over one backend stand-in per suite: reset before each test,
// with user "u1" (token "tok1"), its project "p" and meeting "m1", and another
// user's meeting "m2". `client()` talks to the stand-in with the product's limits.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>

#include "platform/curl_http_client.h"
#include "support/backend_standin.h"
#include "upload/supabase.h"

namespace quorvel::upload {

class StandinTest : public ::testing::Test {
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
    // Each test starts from the same backend: reset clears the previous test's state, seed loads
    // the fixed users, tokens and rows, and clear_log empties the request log so a test reads back
    // only its own requests.
    standin_->reset();
    standin_->seed(Json::parse(R"({
      "users": [{"id": "u1"}, {"id": "u2"}],
      "tokens": [{"token": "tok1", "userId": "u1"}, {"token": "tok2", "userId": "u2"}],
      "rows": {
        "projects": [{"id": "p", "owner_id": "u1", "max_upload_mb": 100}],
        "meetings": [{"id": "m1", "user_id": "u1", "project_id": "p"}, {"id": "m2", "user_id": "u2"}]
      }})"));
    standin_->clear_log();
  }

  // Tests that need other limits take these settings and change them before building their own
  // client, as ScriptedAnswersMapToResults does.
  BackendSettings settings(std::chrono::milliseconds call_timeout = kBackendCallTimeout) const {
    BackendSettings s;
    s.base_url = standin_->url();
    s.publishable_key = testing::BackendStandin::kPublishableKey;
    s.call_timeout = call_timeout;
    return s;
  }
  SupabaseClient client(std::chrono::milliseconds call_timeout = kBackendCallTimeout) {
    return SupabaseClient(http_, settings(call_timeout));
  }

  static std::string lower(std::string s) {
    // Each char goes through unsigned char because std::tolower on a negative char value is
    // undefined.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  }
  static void write_file(const std::filesystem::path& p, const std::string& bytes) {
    // Binary mode writes the bytes unchanged, embedded NULs included, so body checks can compare
    // them exactly.
    std::ofstream out(p, std::ios::binary);
    out << bytes;
  }

  static testing::BackendStandin* standin_;
  CurlHttpClient http_{CurlHttpOptions{kHttpTimeout, kHttpConnectTimeout}};
};

// An inline definition lets several test files include this header with only one definition of the
// pointer.
inline testing::BackendStandin* StandinTest::standin_ = nullptr;

}  // namespace quorvel::upload
