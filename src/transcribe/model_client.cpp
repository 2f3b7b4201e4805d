/*
 * Builds the libcurl client for one model download run from ModelClientSettings, turning an
 * exception from the client's constructor into its message text as the error.
 */
#include "transcribe/model_client.h"

#include <exception>
#include <string>

#include "platform/curl_http_client.h"

namespace quorvel::transcribe {

Result<std::shared_ptr<HttpClient>> model_download_client(const ModelClientSettings& settings) {
  CurlHttpOptions options;
  options.timeout = std::chrono::milliseconds(0);  // a model may take long on a slow line
  options.connect_timeout = settings.connect_timeout;
  // The read timeout becomes the stall limit, so a transfer ends when no byte arrives for that
  // long.
  options.stall_timeout = settings.read_timeout;
  options.max_redirects = settings.max_redirects;
  try {
    return std::shared_ptr<HttpClient>(std::make_shared<CurlHttpClient>(options));
  } catch (const std::exception& e) {
    return Err(std::string(e.what()));
  }
}

}  // namespace quorvel::transcribe
