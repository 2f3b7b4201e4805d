/*
 * Checks the hosted backend's maintenance flag over REST. maintenance_request builds the GET,
 * check_maintenance sends it through an HttpClient and hands the body to read_maintenance_flag,
 * and MaintenanceClient adds a client built on first use and reused for every later check. Only
 * the response body decides the result; a transport failure comes back as the client's error
 * message.
 */
#include "commands/maintenance.h"

#include "base/build_config.h"

namespace quorvel::commands {

HttpRequest maintenance_request(const std::string& base_url, const std::string& publishable_key) {
  HttpRequest request;
  request.method = "GET";
  request.url = base_url + "/rest/v1/system_settings";
  // The query selects only the value column of the maintenance_mode_enabled row, and the
  // publishable key is sent twice, as apikey and as the bearer token.
  request.query = {{"key", "eq.maintenance_mode_enabled"}, {"select", "value"}};
  request.headers = {{"apikey", publishable_key}, {"Authorization", "Bearer " + publishable_key}};
  request.connect_timeout = kMaintenanceConnectTimeout;
  request.timeout = kMaintenanceTotalTimeout;
  return request;
}

Result<bool> read_maintenance_flag(const std::string& body, const std::string& url) {
  const std::string prefix = "error decoding response body from " + url + ": ";
  // Parsing without exceptions turns bad input into a discarded value, and the error text then
  // tells the two cases apart only by whether the body was empty.
  Json answer = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (answer.is_discarded()) return Err(prefix + (body.empty() ? "empty body" : "not valid JSON"));
  if (!answer.is_array()) return Err(prefix + "expected a JSON array, found " + answer.type_name());
  // Examples: [] and [5] give false, {} is an error ending "found object", [{"value":true}] and
  // [{"value":"true"}] give true, and [{"value":"TRUE"}] or [{"value":1}] give false.
  if (answer.empty() || !answer.front().is_object()) return false;
  const Json& first = answer.front();
  auto value = first.find("value");
  if (value == first.end()) return false;
  return (value->is_boolean() && value->get<bool>()) ||
         (value->is_string() && value->get<std::string>() == "true");
}

Result<bool> check_maintenance(HttpClient& http, const std::string& base_url,
                               const std::string& publishable_key) {
  HttpRequest request = maintenance_request(base_url, publishable_key);
  auto response = http.send(request);
  // The URL with its query is rebuilt by hand only for error text; it is not what the client
  // sends.
  const std::string url = request.url + "?key=eq.maintenance_mode_enabled&select=value";
  if (!response) return Err(response.error().message);
  return read_maintenance_flag(response->body, url);
}

MaintenanceClient::MaintenanceClient(Factory make_client)
    : MaintenanceClient(std::move(make_client), build::kBackendUrl, build::kBackendPublishableKey) {}

MaintenanceClient::MaintenanceClient(Factory make_client, std::string base_url, std::string publishable_key)
    : make_client_(std::move(make_client)),
      base_url_(std::move(base_url)),
      publishable_key_(std::move(publishable_key)) {}

Result<bool> MaintenanceClient::check() {
  // call_once runs the factory once even under concurrent first calls. A null client is kept, so
  // every later check answers the build error, while a factory that throws leaves the flag unset
  // and is tried again on the next call.
  std::call_once(made_, [this] { client_ = make_client_(); });
  if (!client_) return Err(std::string("HTTP client could not be built"));
  return check_maintenance(*client_, base_url_, publishable_key_);
}

}  // namespace quorvel::commands
