/*
 * Builds and sends the upload client's backend requests. Each public method composes an
 * HttpRequest through request(), which adds the base URL, the bearer token, the apikey and the
 * call timeout. The request goes through send(), and the method then maps the status and the JSON
 * body to a value or an UploadError. Every method turns a 401 into auth_expired. send() keeps a
 * response whose head arrived even when the transfer failed afterwards.
 */
#include "upload/supabase.h"

#include <exception>
#include <optional>

#include "base/build_config.h"
#include "base/json.h"
#include "base/log.h"
#include "base/utf8.h"
#include "platform/http_status.h"
#include "platform/url_encode.h"
#include "upload/upload_json.h"

namespace quorvel::upload {
namespace {

constexpr double kBytesPerMiB = 1048576.0;

log::Logger logger() { return log::logger("quorvel_lib::upload::supabase"); }

// Only 2xx counts; 401 and 409 are handled by the callers before or after this check.
bool is_success(long status) { return status >= 200 && status <= 299; }

// Parses a JSON body; the error is the decoder's own text.
Result<Json, std::string> decode(const std::string& body) {
  try {
    return Json::parse(body);
  } catch (const std::exception& e) {
    return Err(std::string("error decoding response body: ") + e.what());
  }
}

// Names the JSON type for the decode error. Integer, unsigned, float and any remaining type all
// fall to "a number".
const char* json_kind(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::object:
      return "a map";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "a sequence";
    default:
      return "a number";
  }
}

// Accepts only a top-level array. For example, the body {} fails with "invalid type: a map,
// expected a sequence".
Result<Json, std::string> decode_array(const std::string& body) {
  auto v = decode(body);
  if (!v) return v;
  if (!v->is_array())
    return Err(std::string("error decoding response body: invalid type: ") + json_kind(*v) +
               ", expected a sequence");
  return v;
}

}  // namespace

BackendSettings BackendSettings::from_build() {
  BackendSettings s;
  s.base_url = build::kBackendUrl;
  s.publishable_key = build::kBackendPublishableKey;
  return s;
}

SupabaseClient::SupabaseClient(HttpClient& client, BackendSettings settings)
    : client_(client), settings_(std::move(settings)) {}

HttpRequest SupabaseClient::request(const std::string& method, const std::string& path,
                                    const std::string& access_token) const {
  HttpRequest r;
  r.method = method;
  r.url = settings_.base_url + path;
  // Callers add headers with emplace_back after this, because assigning would drop these two.
  r.headers = {{"Authorization", "Bearer " + access_token}, {"apikey", settings_.publishable_key}};
  // upload_object replaces this with upload_timeout afterwards.
  r.timeout = settings_.call_timeout;
  return r;
}

Result<HttpResponse, UploadError> SupabaseClient::send(const HttpRequest& request) const {
  // The status is read first: once an answer's head is in, a body that cannot
  // be read (connection lost, time-out while reading) counts as the empty text
  // and the status still decides the result.
  std::optional<HttpResponse> head;
  HttpRequest sent = request;
  // Records the status and headers, with an empty body, as soon as the head arrives.
  sent.on_head = [&head](long status, const HttpFields& headers) {
    head = HttpResponse{status, headers, {}};
    return true;
  };
  auto r = client_.send(sent);
  if (r) return std::move(r).value();
  // Aborted and Io errors fail even when a head arrived. Any other error after the head returns
  // that head with an empty body.
  const bool stopped_here =
      r.error().kind == HttpError::Kind::Aborted || r.error().kind == HttpError::Kind::Io;
  if (head && !stopped_here) return std::move(*head);
  return Err(UploadError::http(r.error().message));
}

Result<bool, UploadError> SupabaseClient::meeting_exists(const std::string& access_token,
                                                         const std::string& meeting_id) const {
  HttpRequest req = request("GET", "/rest/v1/meetings", access_token);
  // The id goes into a PostgREST-style eq filter; select=id asks only for the id column.
  req.query = {{"id", "eq." + meeting_id}, {"select", "id"}};
  auto r = send(req);
  if (!r) return Err(r.error());
  if (r->status == 401) return Err(UploadError::auth_expired());
  if (!is_success(r->status)) {
    return Err(UploadError::other("meeting lookup failed (" + http_status_text(r->status) +
                                  "): " + to_utf8_lossy(r->body)));
  }
  auto rows = decode_array(r->body);
  if (!rows) return Err(UploadError::other("meeting lookup decode failed: " + rows.error()));
  // Any row means the meeting exists; an empty array means it does not.
  return !rows->empty();
}

Result<bool, UploadError> SupabaseClient::validate_upload(const std::string& access_token,
                                                          std::uint64_t file_size_bytes,
                                                          const std::string& project_id) const {
  HttpRequest req = request("POST", "/functions/v1/validate-upload", access_token);
  req.headers.emplace_back("Content-Type", "application/json");
  Json body = Json::object();
  // The size goes as a fraction of MiB: 5242880 bytes sends 5.0, and 1000000 bytes sends about
  // 0.954.
  body["fileSize"] = static_cast<double>(file_size_bytes) / kBytesPerMiB;
  body["projectId"] = project_id;
  req.body = body.dump();
  auto r = send(req);
  if (!r) return Err(r.error());
  if (r->status == 401) return Err(UploadError::auth_expired());
  if (!is_success(r->status))
    return Err(UploadError::other("Validation call failed: " + to_utf8_lossy(r->body)));
  auto answer = decode(r->body);
  // An undecodable 2xx body is reported as an Http error, unlike the lookup's Other.
  if (!answer) return Err(UploadError::http(answer.error()));
  if (answer->is_object()) {
    auto it = answer->find("allowed");
    // Anything but an explicit boolean false allows the upload. A missing key, the string "false"
    // or a non-object body all return true.
    if (it != answer->end() && it->is_boolean() && !it->get<bool>()) return false;
  }
  return true;
}

Result<bool, UploadError> SupabaseClient::object_exists(const std::string& access_token,
                                                        const std::string& file_name) const {
  auto slash = file_name.find('/');
  if (slash == std::string::npos) return false;
  // Splits at the first slash: "u1/a.mp4" gives the prefix "u1" and the search "a.mp4".
  std::string search = file_name.substr(slash + 1);
  HttpRequest req = request("POST", std::string("/storage/v1/object/list/") + kStorageBucket, access_token);
  req.headers.emplace_back("Content-Type", "application/json");
  Json body = Json::object();
  body["prefix"] = file_name.substr(0, slash);
  body["search"] = search;
  req.body = body.dump();
  auto r = send(req);
  if (!r) return Err(r.error());
  if (r->status == 401) return Err(UploadError::auth_expired());
  // Statuses other than 401 are not checked. Any body that does not decode as an array counts as
  // no object.
  auto items = decode_array(r->body);
  if (!items) return false;
  for (const auto& item : *items) {
    if (!item.is_object()) continue;
    auto it = item.find("name");
    // Only an exact name match counts; other entries in the listing are ignored.
    if (it != item.end() && it->is_string() && it->get_ref<const std::string&>() == search) return true;
  }
  return false;
}

Status<UploadError> SupabaseClient::upload_object(
    const std::string& access_token, const std::string& file_name, const std::string& mime_type,
    const std::filesystem::path& file, std::function<bool(std::uint64_t, std::uint64_t)> on_progress) const {
  if (auto key = check_storage_key(file_name); !key) return Err(key.error());
  std::string path = std::string("/storage/v1/object/") + kStorageBucket + "/";
  std::size_t start = 0;
  // Keeps the slashes as path separators and passes each segment through percent_encode_segment on
  // its own. After check_storage_key there are only two segments, owner and name.
  while (true) {
    auto slash = file_name.find('/', start);
    path += percent_encode_segment(
        file_name.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    path += '/';
    start = slash + 1;
  }
  HttpRequest req = request("POST", path, access_token);
  req.headers.emplace_back("Content-Type", mime_type);
  // With x-upsert false the server should not overwrite an existing object; the 409 such a refusal
  // brings is treated as done below.
  req.headers.emplace_back("x-upsert", "false");
  req.body_file = file;
  req.timeout = settings_.upload_timeout;
  req.on_progress = std::move(on_progress);
  auto r = send(req);
  if (!r) return Err(r.error());
  // Because 409 counts as success, repeating an upload whose first answer was lost still ends
  // done.
  if (is_success(r->status) || r->status == 409) return {};
  if (r->status == 401) return Err(UploadError::auth_expired());
  return Err(UploadError::other("Storage upload failed: " + http_status_text(r->status) + " - " +
                                to_utf8_lossy(r->body)));
}

Status<UploadError> SupabaseClient::update_meeting_sync(const std::string& access_token,
                                                        const std::string& meeting_id,
                                                        const std::string& sync_status) const {
  HttpRequest req = request("PATCH", "/rest/v1/meetings", access_token);
  req.query = {{"id", "eq." + meeting_id}};
  req.headers.emplace_back("Content-Type", "application/json");
  req.headers.emplace_back("Prefer", "return=minimal");
  Json body = Json::object();
  body["sync_status"] = sync_status;
  req.body = body.dump();
  auto r = send(req);
  if (!r) return Err(r.error());
  // Non-401 refusals are only logged, so a caller sees the same empty status as on success.
  if (is_success(r->status)) return {};
  if (r->status == 401) return Err(UploadError::auth_expired());
  logger()->warn("Failed to update meeting {} sync_status to {}: {}", meeting_id, sync_status,
                 to_utf8_lossy(r->body));
  return {};
}

}  // namespace quorvel::upload
