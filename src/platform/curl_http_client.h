// CurlHttpClient: the HttpClient of the product, on libcurl. One object serves
// any number of threads; each send() runs on the calling thread and blocks until
// the exchange ends. Idle connections are kept in a small pool of handles.
// TLS peer and host verification are always on; a release build sends only
// https, a test build also plain http to a loopback host.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/http_client.h"

namespace quorvel {

struct CurlHttpOptions {
  // Limit of a whole exchange when the request sets none; 0 = no limit.
  std::chrono::milliseconds timeout{0};
  // Limit of connection set-up (TCP and TLS) when the request sets none; 0 = libcurl's own (300 s).
  std::chrono::milliseconds connect_timeout{0};
  // A transfer that moves no byte for this long fails as Timeout; 0 = no limit.
  std::chrono::milliseconds stall_timeout{0};
  // Redirects followed in a row; 0 = none (a 3xx answer is returned as it is).
  long max_redirects = 0;
};

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(CurlHttpOptions options = {});
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  Result<HttpResponse, HttpError> send(const HttpRequest& request) override;

 private:
  void* take_handle();
  void give_back(void* handle);

  CurlHttpOptions options_;
  std::mutex mutex_;
  std::vector<void*> idle_;  // guarded by mutex_
};

// The checks send() applies before anything goes out, exposed for tests:
// the scheme and host rule, and header names and values free of control
// characters. The error names the header but never shows its value.
Status<HttpError> check_request_target(const std::string& url, bool release_build);
Status<HttpError> check_header(const std::string& name, const std::string& value);

}  // namespace quorvel
