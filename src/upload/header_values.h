// Texts that the upload requests carry in header fields (the access token and
// the media type): a value the HTTP client would refuse to send is refused
// when it is handed in, so a stored value can always be sent.
#pragma once

#include <string_view>

#include "base/result.h"
#include "upload/upload_error.h"

namespace quorvel::upload {

// Whether the token can go into an "Authorization" field (an empty one can).
bool usable_auth_token(std::string_view token);

// Other "Invalid access token: it holds a line break or another control character".
Status<UploadError> check_auth_token(std::string_view token);
// Other "Invalid media type: it holds a line break or another control character".
Status<UploadError> check_media_type(std::string_view media_type);

}  // namespace quorvel::upload
