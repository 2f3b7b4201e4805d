// BackendStandin: runs the backend stand-in (dev/backend/server.mjs) as a child
// process on a free loopback port for one test fixture, and offers its control
// routes: reset, scripted faults, the request log, seeding, the files folder.
// Start it once per suite (start-up takes about two seconds) and reset() it
// per test. Not thread-safe; the child is stopped when the object goes away.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "platform/http_client.h"

namespace quorvel::testing {

class BackendStandin {
 public:
  // Starts node on server.mjs under $QUORVEL_SOURCE_DIR (the test's environment)
  // and waits up to 60 s for its "listening http://127.0.0.1:PORT" line.
  static Result<std::unique_ptr<BackendStandin>, std::string> start();
  ~BackendStandin();
  BackendStandin(const BackendStandin&) = delete;
  BackendStandin& operator=(const BackendStandin&) = delete;

  const std::string& url() const { return url_; }  // "http://127.0.0.1:PORT", no trailing slash
  static constexpr const char* kPublishableKey = "sb_publishable_quorvel_local_standin_key_0001";

  // Each control call fails the current test (ADD_FAILURE) when the stand-in
  // does not answer 200, and returns the answer's JSON (null on failure).
  Json reset();
  // {"method", "path" ("/x" exact or "/x*" prefix), "status", "body", "headers",
  //  "delayMs", "drop", "dropAfterBytes", "count" (default 1, 0 = unlimited)}
  Json fault(const Json& spec);
  Json clear_faults();
  Json log();  // [{seq, method, target, headers: [[name, value]...], bodySize, bodySha256, bodyBase64}]
  Json clear_log();
  Json seed(const Json& spec);  // {users: [{id}], tokens: [{token, userId, expired?}], rows: {table: [...]}}
  Json rows(const std::string& table);
  // Folder served under /__files/{name}.
  std::filesystem::path files_dir();

  // A user with one access token, as most tests need.
  Json seed_user(const std::string& user_id, const std::string& token);

  static std::string decode_base64(const std::string& text);

 private:
  BackendStandin() = default;
  Json control(const std::string& method, const std::string& route, const Json* body);

  pid_t pid_ = -1;
  std::string url_;
  std::unique_ptr<HttpClient> client_;
};

}  // namespace quorvel::testing
