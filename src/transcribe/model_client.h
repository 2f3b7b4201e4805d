// The HTTP client of one speaker-model download run: libcurl with TLS,
// connection set-up within 15 s, a transfer that moves no byte for 60 s fails,
// no limit on the whole request, redirects followed (at most 10 in a row).
// A new client is built for every run. Any thread.
#pragma once

#include <memory>

#include "base/result.h"
#include "platform/http_client.h"
#include "transcribe/model_download.h"

namespace quorvel::transcribe {

// The product's ModelClientFactory.
Result<std::shared_ptr<HttpClient>> model_download_client(const ModelClientSettings& settings);

}  // namespace quorvel::transcribe
