// The maintenance check: asks the hosted backend whether it is in maintenance
// by reading one row of its `system_settings` table (REST). The HTTP client is
// created on the first check and kept for the process (MaintenanceClient).
// Runs on the async runtime; any thread may call it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "platform/http_client.h"

namespace quorvel::commands {

// Bounds of the maintenance request: an answer that never comes would keep
// the command (and a runtime thread) waiting for ever.
inline constexpr std::chrono::milliseconds kMaintenanceConnectTimeout{10'000};
inline constexpr std::chrono::milliseconds kMaintenanceTotalTimeout{30'000};

// The request as sent: GET {base}/rest/v1/system_settings
// ?key=eq.maintenance_mode_enabled&select=value with the publishable key as
// `apikey` and as the bearer token.
HttpRequest maintenance_request(const std::string& base_url, const std::string& publishable_key);

// True when the body is a JSON array whose first element is an object with
// "value" true or "true"; false for any other array; an error when the body is
// not a JSON array.
Result<bool> read_maintenance_flag(const std::string& body, const std::string& url);

// One check against `base_url`: the flag, or the HTTP client's error text.
// The HTTP status is not looked at; only the body decides.
Result<bool> check_maintenance(HttpClient& http, const std::string& base_url,
                               const std::string& publishable_key);

// The process's maintenance client: built on first use (concurrent first
// calls build it once), then reused.
class MaintenanceClient {
 public:
  using Factory = std::function<std::shared_ptr<HttpClient>()>;
  // Defaults: the build's backend URL and publishable key.
  explicit MaintenanceClient(Factory make_client);
  MaintenanceClient(Factory make_client, std::string base_url, std::string publishable_key);

  Result<bool> check();

 private:
  Factory make_client_;
  std::string base_url_;
  std::string publishable_key_;
  std::once_flag made_;
  std::shared_ptr<HttpClient> client_;  // set once under made_
};

}  // namespace quorvel::commands
