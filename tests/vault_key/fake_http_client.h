// A scripted HttpClient: records every request and answers each with the next
// scripted response or transport error (the last one repeats).
#pragma once

#include <mutex>
#include <vector>

#include "platform/http_client.h"

namespace quorvel::testing {

class FakeHttpClient final : public HttpClient {
 public:
  explicit FakeHttpClient(std::vector<Result<HttpResponse, HttpError>> answers)
      : answers_(std::move(answers)) {}

  Result<HttpResponse, HttpError> send(const HttpRequest& request) override {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    const std::size_t i = std::min(next_++, answers_.size() - 1);
    return answers_[i];
  }

  std::vector<HttpRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Result<HttpResponse, HttpError>> answers_;
  std::vector<HttpRequest> requests_;
  std::size_t next_ = 0;
};

inline Result<HttpResponse, HttpError> http_answer(long status, std::string body) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

}  // namespace quorvel::testing
