// The upload client's five requests to the hosted backend: the meeting lookup,
// the upload-validation function, the storage listing, the storage upload and
// the sync-status update. Each sends exactly one request with the user's access
// token and the publishable key, never retries, and turns the answer into a
// plain result or an UploadError. The client holds a reference to the queue's
// HttpClient, which must outlive it; calls may come from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "base/result.h"
#include "platform/http_client.h"
#include "upload/upload_error.h"

namespace quorvel::upload {

// Limits of the queue's HTTP client (per request the limits below replace the overall one).
inline constexpr std::chrono::seconds kHttpTimeout{120};
inline constexpr std::chrono::seconds kHttpConnectTimeout{10};
// Limit of the meeting lookup, the validation, the listing and the sync update.
inline constexpr std::chrono::seconds kBackendCallTimeout{10};
// Limit of the storage upload.
inline constexpr std::chrono::seconds kStorageUploadTimeout{120};

inline constexpr const char* kStorageBucket = "meeting-files";

struct BackendSettings {
  std::string base_url;         // https origin, no trailing slash
  std::string publishable_key;  // sent as "apikey"
  std::chrono::milliseconds call_timeout = kBackendCallTimeout;
  std::chrono::milliseconds upload_timeout = kStorageUploadTimeout;

  // The build's backend (QUORVEL_BACKEND_URL, QUORVEL_BACKEND_PUBLISHABLE_KEY).
  static BackendSettings from_build();
};

class SupabaseClient {
 public:
  SupabaseClient(HttpClient& client, BackendSettings settings);

  // GET /rest/v1/meetings?id=eq.{id}&select=id: true when a row comes back.
  Result<bool, UploadError> meeting_exists(const std::string& access_token,
                                           const std::string& meeting_id) const;

  // POST /functions/v1/validate-upload {"fileSize": MiB, "projectId"}: false only
  // when the answer is an object whose "allowed" is the boolean false.
  Result<bool, UploadError> validate_upload(const std::string& access_token, std::uint64_t file_size_bytes,
                                            const std::string& project_id) const;

  // POST /storage/v1/object/list/meeting-files {"prefix", "search"} around the
  // key's first "/": true when an entry's "name" equals the search exactly. A
  // key without "/" answers false without a request.
  Result<bool, UploadError> object_exists(const std::string& access_token,
                                          const std::string& file_name) const;

  // POST /storage/v1/object/meeting-files/{key} with the file streamed from disk
  // (never read into memory). 2xx and 409 (already stored) are done. The key is
  // percent-encoded per segment; a key that check_storage_key refuses is not sent.
  // `on_progress` (optional) sees the bytes sent and may return false to abort.
  Status<UploadError> upload_object(const std::string& access_token, const std::string& file_name,
                                    const std::string& mime_type, const std::filesystem::path& file,
                                    std::function<bool(std::uint64_t, std::uint64_t)> on_progress = {}) const;

  // PATCH /rest/v1/meetings?id=eq.{id} {"sync_status"}: a refusal by status is
  // logged as a warning and counts as done; only transport failures and 401 fail.
  Status<UploadError> update_meeting_sync(const std::string& access_token, const std::string& meeting_id,
                                          const std::string& sync_status) const;

 private:
  HttpRequest request(const std::string& method, const std::string& path,
                      const std::string& access_token) const;
  Result<HttpResponse, UploadError> send(const HttpRequest& request) const;

  HttpClient& client_;
  BackendSettings settings_;
};

}  // namespace quorvel::upload
