// The core's one HTTP client (libcurl behind this interface). Every request has
// a connect and a total time-out; TLS verification is always on; a release
// build refuses plain http (test builds allow http to loopback).
//
// Thread-safe: one client may serve many threads at once. Tests run against the
// backend stand-in on 127.0.0.1 (dev/backend) or a scripted fake.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace quorvel {

using HttpFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;   // absolute; path segments already percent-encoded by the caller
  HttpFields query;  // appended in order, each name and value form-encoded by the client
  HttpFields headers;
  std::string body;                                    // raw body bytes (ignored when body_file is set)
  std::optional<std::filesystem::path> body_file;      // streamed from disk
  std::optional<std::filesystem::path> response_file;  // response body streamed to disk (appended)
  std::chrono::milliseconds timeout{0};                // total; 0 = the client's default
  std::chrono::milliseconds connect_timeout{0};        // 0 = the client's default
  // Called as bytes move: for a request with a body the bytes sent of it, else
  // the answer's bytes received (total 0 while unknown). Return false to abort.
  std::function<bool(std::uint64_t done, std::uint64_t total)> on_progress;
  // Called once when the final answer's status line and headers are in, before
  // any body byte is stored; return false to skip the body (send() then answers
  // the status and headers with an empty body).
  std::function<bool(long status, const HttpFields& headers)> on_head;
  // When set, receives the body piece by piece instead of `body` or
  // response_file; return false to stop (send() then fails as Aborted).
  std::function<bool(std::string_view piece)> on_body;
};

struct HttpResponse {
  long status = 0;
  HttpFields headers;  // names lower-cased
  std::string body;    // empty when streamed to response_file
};

// A transport failure (no HTTP status): connection refused, time-out, TLS, ...
struct HttpError {
  enum class Kind { Connect, Timeout, Tls, Aborted, Io, Refused, Other };
  Kind kind = Kind::Other;
  std::string message;  // display text
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual Result<HttpResponse, HttpError> send(const HttpRequest& request) = 0;
};

}  // namespace quorvel
