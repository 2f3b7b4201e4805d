// FakeHttpClient: a scripted HttpClient for unit tests. Queue answers (or
// transport errors) per method and path; each send() takes the oldest one
// queued for its method and path and records the request. A request with
// nothing queued fails as HttpError Other "no scripted answer for {METHOD} {path}".
// Built with a list of answers instead, it answers every request, whatever its
// method and path, with the next one of the list (the last one repeats).
// Thread-safe; the path is the URL's path without scheme, host and query.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/http_client.h"

namespace quorvel::testing {

class FakeHttpClient : public HttpClient {
 public:
  FakeHttpClient() = default;
  explicit FakeHttpClient(std::vector<Result<HttpResponse, HttpError>> answers_in_order)
      : in_order_(std::move(answers_in_order)) {}

  // An answer with `status`, `body` and optional headers (names as given).
  void respond(const std::string& method, const std::string& path, long status, std::string body = {},
               HttpFields headers = {});
  // A transport failure for the next matching request.
  void fail(const std::string& method, const std::string& path, HttpError error);

  Result<HttpResponse, HttpError> send(const HttpRequest& request) override;

  // Every request sent so far, in order (copies; callbacks dropped).
  std::vector<HttpRequest> requests() const;
  std::size_t pending() const;  // answers queued but not taken yet

  static std::string path_of(const std::string& url);

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::deque<Result<HttpResponse, HttpError>>> queued_;
  std::vector<HttpRequest> sent_;
  std::vector<Result<HttpResponse, HttpError>> in_order_;
  std::size_t next_in_order_ = 0;
};

// A response with `status` and `body`, for the list of answers.
inline Result<HttpResponse, HttpError> http_answer(long status, std::string body) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

}  // namespace quorvel::testing
