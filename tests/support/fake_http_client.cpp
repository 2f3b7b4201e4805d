/*
 * Serves each sent request from answers queued by method and path, falling back to a list of
 * answers in order, and records a copy of every request. An answer is taken under the lock, but it
 * is delivered to the request's callbacks or response file after the lock is released.
 */
#include "support/fake_http_client.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace quorvel::testing {

std::string FakeHttpClient::path_of(const std::string& url) {
  auto scheme = url.find("://");
  std::size_t start = scheme == std::string::npos ? 0 : url.find('/', scheme + 3);
  if (start == std::string::npos) return "/";
  auto end = url.find_first_of("?#", start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void FakeHttpClient::respond(const std::string& method, const std::string& path, long status,
                             std::string body, HttpFields headers) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  r.headers = std::move(headers);
  std::lock_guard lock(mutex_);
  queued_[{method, path}].emplace_back(std::move(r));
}

void FakeHttpClient::fail(const std::string& method, const std::string& path, HttpError error) {
  std::lock_guard lock(mutex_);
  queued_[{method, path}].emplace_back(Err(std::move(error)));
}

Result<HttpResponse, HttpError> FakeHttpClient::send(const HttpRequest& request) {
  HttpRequest copy = request;
  // The callbacks are cleared from the recorded copy, so requests() hands back plain data that
  // never calls into the caller's code.
  copy.on_progress = nullptr;
  copy.on_head = nullptr;
  copy.on_body = nullptr;
  std::string path = path_of(request.url);
  std::unique_lock lock(mutex_);
  sent_.push_back(std::move(copy));
  auto it = queued_.find({request.method, path});
  const bool queued = it != queued_.end() && !it->second.empty();
  if (!queued && in_order_.empty()) {
    return Err(HttpError{HttpError::Kind::Other, "no scripted answer for " + request.method + " " + path});
  }
  auto answer =
      queued ? std::move(it->second.front()) : in_order_[std::min(next_in_order_++, in_order_.size() - 1)];
  if (queued) it->second.pop_front();
  lock.unlock();
  if (!answer.ok()) return answer;
  // Deliver the body the way the real client would: to the callbacks or the file.
  HttpResponse r = std::move(answer).value();
  // A head callback that returns false keeps the status and headers but drops the body, and the
  // body callback never runs.
  if (request.on_head && !request.on_head(r.status, r.headers)) {
    r.body.clear();
    return r;
  }
  if (request.on_body) {
    // An empty body is never passed to on_body.
    if (!r.body.empty() && !request.on_body(r.body)) {
      return Err(HttpError{HttpError::Kind::Aborted, "transfer aborted: stopped by the caller"});
    }
    r.body.clear();
  } else if (request.response_file) {
    std::ofstream out(*request.response_file, std::ios::binary | std::ios::app);
    out << r.body;
    r.body.clear();
  }
  return r;
}

std::vector<HttpRequest> FakeHttpClient::requests() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

std::size_t FakeHttpClient::pending() const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& [key, q] : queued_) n += q.size();
  return n;
}

}  // namespace quorvel::testing
