#include "upload/header_values.h"

#include <string>

#include "platform/curl_http_client.h"

namespace quorvel::upload {
namespace {

// The HTTP client's own rule, so what passes here is never refused before sending.
bool sendable(const char* field, std::string value) { return check_header(field, value).ok(); }

}  // namespace

bool usable_auth_token(std::string_view token) {
  return sendable("Authorization", "Bearer " + std::string(token));
}

Status<UploadError> check_auth_token(std::string_view token) {
  if (usable_auth_token(token)) return {};
  return Err(UploadError::other("Invalid access token: it holds a line break or another control character"));
}

Status<UploadError> check_media_type(std::string_view media_type) {
  if (sendable("Content-Type", std::string(media_type))) return {};
  return Err(UploadError::other("Invalid media type: it holds a line break or another control character"));
}

}  // namespace quorvel::upload
