/*
 * Sends HTTP requests through libcurl easy handles and keeps up to eight reset handles for reuse.
 * Before any file or network use, send checks the target URL, the header names and values, and the
 * method. Each call builds a Transfer whose address is the user data of every callback. on_header
 * gathers header lines until a blank line lets finish_header_block settle the final head. on_write
 * passes body bytes to on_body, a response file or memory. on_read and on_seek feed the request
 * body from a file or memory, and on_progress relays progress. After the transfer, flags set by
 * the callbacks decide which error is reported.
 */
#include "platform/curl_http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "base/build_config.h"
#include "platform/url_encode.h"

namespace quorvel {
namespace {

using Kind = HttpError::Kind;

// give_back destroys any handle beyond this many idle ones.
constexpr std::size_t kMaxIdleHandles = 8;

void global_init() {
  static std::once_flag once;
  // curl_global_init runs once per process, however many clients are built.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    // This lowercases ASCII letters only, independent of the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Trailing CR and LF are trimmed as well as spaces and tabs, so header lines lose their line
// ending.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The URL as error texts show it: without its query, which is ours to show but
// need not be repeated in every message.
std::string display_url(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

HttpError make_error(Kind kind, const std::string& url, std::string_view detail) {
  std::string what;
  switch (kind) {
    case Kind::Connect:
      what = "error connecting to";
      break;
    case Kind::Timeout:
      what = "request timed out for";
      break;
    case Kind::Tls:
      what = "TLS error for";
      break;
    case Kind::Aborted:
      what = "transfer aborted for";
      break;
    case Kind::Io:
      what = "file error for";
      break;
    case Kind::Refused:
      what = "request refused for";
      break;
    case Kind::Other:
      what = "error sending request for";
      break;
  }
  // The text reads "<phrase> url (<url without query or fragment>): <detail>".
  return HttpError{kind, what + " url (" + display_url(url) + "): " + std::string(detail)};
}

bool is_loopback_host(std::string host) {
  // check_request_target passes the host already lowercased, so "LOCALHOST" matches too.
  if (host == "localhost") return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    in6_addr a6{};
    // The brackets are stripped, and only the IPv6 loopback address is accepted.
    return inet_pton(AF_INET6, host.c_str(), &a6) == 1 && IN6_IS_ADDR_LOOPBACK(&a6);
  }
  in_addr a4{};
  // Any dotted-quad IPv4 address whose top byte is 127 counts; for example, 127.5.0.1.
  return inet_pton(AF_INET, host.c_str(), &a4) == 1 && (ntohl(a4.s_addr) >> 24) == 127;
}

// What one exchange carries between libcurl's callbacks.
struct Transfer {
  // This points to the caller's request, which lives for the whole of send.
  const HttpRequest* request = nullptr;
  CURL* handle = nullptr;
  bool follow_redirects = false;
  // request body
  bool sends_body = false;
  std::string_view memory_body;
  // on_read advances this offset and on_seek rewinds it.
  std::size_t memory_offset = 0;
  std::FILE* body_file = nullptr;
  bool body_read_failed = false;
  // answer
  HttpResponse response;
  // Holds the headers of the block in progress; they move into response once the final block ends.
  HttpFields pending_headers;
  // Once this is set the head is settled, and later header lines are treated as trailers.
  bool head_done = false;
  // Set when on_head returns false; on_write then refuses body bytes, and send returns the head
  // alone.
  bool head_declined = false;
  bool body_stopped = false;
  std::FILE* response_file = nullptr;
  bool response_write_failed = false;
  // errno is saved at the failure, because later library calls may change it.
  int file_errno = 0;
  bool progress_aborted = false;
};

// Called when the blank line after a header block arrives. 1xx blocks and
// redirects that libcurl is about to follow are not the final answer.
void finish_header_block(Transfer& t) {
  long status = 0;
  curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status);
  bool interim = status >= 100 && status < 200;
  bool redirect = false;
  if (t.follow_redirects && status >= 300 && status < 400) {
    for (const auto& [name, value] : t.pending_headers) {
      // on_header already lowercases names, so only "location" needs matching; a 3xx answer
      // without it is final.
      if (name == "location") redirect = true;
    }
  }
  if (interim || redirect) {
    t.pending_headers.clear();
    return;
  }
  t.response.status = status;
  t.response.headers = std::move(t.pending_headers);
  t.pending_headers.clear();
  t.head_done = true;
  // Declining here only sets the flag; the refusal happens at the first body write.
  if (t.request->on_head && !t.request->on_head(status, t.response.headers)) t.head_declined = true;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  // A status line starts a new block, so headers of a 1xx answer or a followed redirect are
  // discarded.
  if (line.rfind("HTTP/", 0) == 0) {
    t.pending_headers.clear();
    return line.size();
  }
  if (trim(line).empty()) {
    if (!t.head_done) finish_header_block(t);
    return line.size();
  }
  if (t.head_done) return line.size();  // trailers are not kept
  auto colon = line.find(':');
  // Lines without a colon are ignored.
  if (colon == std::string_view::npos) return line.size();
  t.pending_headers.emplace_back(lower(trim(line.substr(0, colon))),
                                 std::string(trim(line.substr(colon + 1))));
  return line.size();
}

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::size_t n = size * count;
  // The head is settled here too, so on_head sees a status before any body bytes are delivered,
  // even if no blank header line came first.
  if (!t.head_done) finish_header_block(t);
  // Returning fewer bytes than given makes libcurl abort with CURLE_WRITE_ERROR; send uses
  // head_declined to tell a declined head from a real failure.
  if (t.head_declined) return 0;
  // on_body takes precedence over response_file, and response_file over memory.
  if (t.request->on_body) {
    if (!t.request->on_body(std::string_view(data, n))) {
      t.body_stopped = true;
      return 0;
    }
    return n;
  }
  if (t.response_file) {
    if (std::fwrite(data, 1, n, t.response_file) != n) {
      t.response_write_failed = true;
      t.file_errno = errno;
      return 0;
    }
    return n;
  }
  t.response.body.append(data, n);
  return n;
}

std::size_t on_read(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::size_t room = size * count;
  if (t.body_file) {
    std::size_t n = std::fread(buffer, 1, room, t.body_file);
    // A short read without ferror means end of file, and returning 0 ends the upload.
    if (n < room && std::ferror(t.body_file)) {
      t.body_read_failed = true;
      t.file_errno = errno;
      return CURL_READFUNC_ABORT;
    }
    return n;
  }
  // Example: a 10-byte body read with room 4 yields 4, 4, 2, then 0, which ends the upload.
  std::size_t n = std::min(room, t.memory_body.size() - t.memory_offset);
  std::memcpy(buffer, t.memory_body.data() + t.memory_offset, n);
  t.memory_offset += n;
  return n;
}

// libcurl rewinds the body when it must send it again (a redirect, or a fresh
// connection after a reused one died before any answer).
int on_seek(void* user, curl_off_t offset, int origin) {
  auto& t = *static_cast<Transfer*>(user);
  // Only absolute, non-negative offsets are supported.
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
  if (t.body_file) {
    return ::fseeko(t.body_file, static_cast<off_t>(offset), SEEK_SET) == 0 ? CURL_SEEKFUNC_OK
                                                                            : CURL_SEEKFUNC_FAIL;
  }
  // An offset equal to the size is allowed and leaves nothing to send.
  if (static_cast<std::size_t>(offset) > t.memory_body.size()) return CURL_SEEKFUNC_FAIL;
  t.memory_offset = static_cast<std::size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

int on_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  auto& t = *static_cast<Transfer*>(user);
  if (!t.request->on_progress) return 0;
  // A request with a body reports the bytes sent, one without the bytes received.
  bool ok =
      t.sends_body
          ? t.request->on_progress(static_cast<std::uint64_t>(ulnow), static_cast<std::uint64_t>(ultotal))
          : t.request->on_progress(static_cast<std::uint64_t>(dlnow), static_cast<std::uint64_t>(dltotal));
  if (!ok) t.progress_aborted = true;
  // A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK; progress_aborted lets
  // send report this as stopped by the caller.
  return ok ? 0 : 1;
}

Kind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return Kind::Connect;
    case CURLE_OPERATION_TIMEDOUT:
      return Kind::Timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return Kind::Tls;
    case CURLE_ABORTED_BY_CALLBACK:
      return Kind::Aborted;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return Kind::Refused;
    default:
      // Any code not listed here becomes Other.
      return Kind::Other;
  }
}

// The file closes on every return path of send.
struct FileCloser {
  std::FILE* f = nullptr;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

struct SlistFree {
  curl_slist* list = nullptr;
  ~SlistFree() { curl_slist_free_all(list); }
};

long millis(std::chrono::milliseconds primary, std::chrono::milliseconds fallback) {
  // A zero or negative per-request value falls back to the client option: a request value of 0 ms
  // with an option of 30000 ms gives 30000.
  auto v = primary.count() > 0 ? primary : fallback;
  return static_cast<long>(v.count());
}

}  // namespace

Status<HttpError> check_request_target(const std::string& url, bool release_build) {
  CURLU* parsed = curl_url();
  if (!parsed) return Err(make_error(Kind::Other, url, "out of memory"));
  char* scheme = nullptr;
  char* host = nullptr;
  // The chain stops at the first failing call, which can leave later parts null; that is why the
  // copies below check for null.
  bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK;
  std::string scheme_text = scheme ? lower(scheme) : "";
  std::string host_text = host ? lower(host) : "";
  curl_free(scheme);
  curl_free(host);
  // The parts are copied and freed before any return, so every path releases them.
  curl_url_cleanup(parsed);
  if (!ok) return Err(make_error(Kind::Refused, url, "not a valid absolute URL"));
  // https passes in every build; plain http passes only outside release builds and only to a
  // loopback host.
  if (scheme_text == "https") return {};
  if (scheme_text == "http" && !release_build && is_loopback_host(host_text)) return {};
  return Err(make_error(
      Kind::Refused, url,
      release_build ? "only https is allowed" : "only https, or plain http to a loopback host, is allowed"));
}

Status<HttpError> check_header(const std::string& name, const std::string& value) {
  auto refuse = [&](const char* why) { return Err(HttpError{Kind::Refused, "header " + name + " " + why}); };
  if (name.empty()) return Err(HttpError{Kind::Refused, "empty header name"});
  for (unsigned char c : name) {
    // A name must be visible ASCII without ':', so "X Id" and "X:Id" are both refused.
    if (c <= 0x20 || c >= 0x7f || c == ':') return Err(HttpError{Kind::Refused, "invalid header name"});
  }
  for (unsigned char c : value) {
    // Tab is the only control byte allowed in a value, so CR or LF cannot end the header line
    // early; bytes above 0x7f pass.
    if ((c < 0x20 && c != '\t') || c == 0x7f) return refuse("holds a control character");
  }
  return {};
}

CurlHttpClient::CurlHttpClient(CurlHttpOptions options) : options_(options) { global_init(); }

CurlHttpClient::~CurlHttpClient() {
  for (void* h : idle_) curl_easy_cleanup(static_cast<CURL*>(h));
}

void* CurlHttpClient::take_handle() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      void* h = idle_.back();
      idle_.pop_back();
      return h;
    }
  }
  // The new handle is created outside the lock; a null result is turned into an error by send.
  return curl_easy_init();
}

void CurlHttpClient::give_back(void* handle) {
  // The reset clears options that point into the finished Transfer and its error buffer, while
  // libcurl keeps its open connections for the next transfer on this handle.
  curl_easy_reset(static_cast<CURL*>(handle));
  std::lock_guard lock(mutex_);
  if (idle_.size() < kMaxIdleHandles) {
    idle_.push_back(handle);
    return;
  }
  curl_easy_cleanup(static_cast<CURL*>(handle));
}

Result<HttpResponse, HttpError> CurlHttpClient::send(const HttpRequest& request) {
  // Validation runs before any file is opened or handle taken, in this order: target, headers,
  // method.
  if (auto st = check_request_target(request.url, build::kRelease); !st) return Err(st.error());
  for (const auto& [name, value] : request.headers) {
    if (auto st = check_header(name, value); !st)
      return Err(make_error(Kind::Refused, request.url, st.error().message));
  }
  for (char c : request.method) {
    // A method must consist of uppercase ASCII letters only, so "get" is refused.
    if (c < 'A' || c > 'Z') return Err(make_error(Kind::Refused, request.url, "invalid method"));
  }
  if (request.method.empty()) return Err(make_error(Kind::Refused, request.url, "invalid method"));

  std::string url = request.url;
  if (!request.query.empty()) {
    // Pairs are added after an existing query with '&', or after a new '?'.
    url += url.find('?') == std::string::npos ? '?' : '&';
    bool first = true;
    for (const auto& [name, value] : request.query) {
      if (!first) url += '&';
      first = false;
      url += form_encode(name);
      url += '=';
      url += form_encode(value);
    }
  }

  Transfer t;
  t.request = &request;
  t.follow_redirects = options_.max_redirects > 0;

  FileCloser body_file;
  curl_off_t body_size = 0;
  bool has_body = false;
  // A body file wins over a memory body, and fstat supplies the size that libcurl sends as the
  // length.
  if (request.body_file) {
    body_file.f = std::fopen(request.body_file->c_str(), "rb");
    struct stat st {};
    if (!body_file.f || ::fstat(::fileno(body_file.f), &st) != 0) {
      return Err(make_error(Kind::Io, request.url,
                            "cannot read " + request.body_file->string() + ": " + std::strerror(errno)));
    }
    t.body_file = body_file.f;
    body_size = static_cast<curl_off_t>(st.st_size);
    has_body = true;
  } else if (!request.body.empty() ||
             (request.method != "GET" && request.method != "HEAD" && request.method != "DELETE")) {
    t.memory_body = request.body;
    body_size = static_cast<curl_off_t>(request.body.size());
    has_body = true;
  }
  t.sends_body = has_body;
  FileCloser response_file;
  // The file is opened in append mode, so earlier content stays. It is skipped when on_body is
  // set, matching the precedence in on_write.
  if (request.response_file && !request.on_body) {
    response_file.f = std::fopen(request.response_file->c_str(), "ab");
    if (!response_file.f) {
      return Err(make_error(Kind::Io, request.url,
                            "cannot write " + request.response_file->string() + ": " + std::strerror(errno)));
    }
    t.response_file = response_file.f;
  }

  CURL* h = static_cast<CURL*>(take_handle());
  if (!h) return Err(make_error(Kind::Other, request.url, "cannot create a transfer handle"));
  t.handle = h;
  // libcurl writes into this buffer during perform, and give_back's reset detaches it afterwards.
  char error_text[CURL_ERROR_SIZE] = {0};

  SlistFree headers;
  bool has_content_type = false;
  for (const auto& [name, value] : request.headers) {
    if (lower(name) == "content-type") has_content_type = true;
    // "name;" is libcurl's form for a header with an empty value, whereas "name:" would remove the
    // header.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    headers.list = curl_slist_append(headers.list, line.c_str());
  }
  // No "Expect: 100-continue" round trip, and no content type the caller did not choose.
  headers.list = curl_slist_append(headers.list, "Expect:");
  if (has_body && !has_content_type) headers.list = curl_slist_append(headers.list, "Content-Type:");

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, build::kRelease ? "https" : "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, build::kRelease ? "https" : "http,https");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, millis(request.timeout, options_.timeout));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, millis(request.connect_timeout, options_.connect_timeout));
  // libcurl aborts when the transfer stays below 1 byte/s for LOW_SPEED_TIME seconds, rounded up
  // from the option: 1500 ms gives 2 s, and 1 ms gives 1 s.
  if (options_.stall_timeout.count() > 0) {
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>((options_.stall_timeout.count() + 999) / 1000));
  }
  if (t.follow_redirects) {
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, options_.max_redirects);
  }
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  // Progress callbacks run only when the caller supplied one.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, request.on_progress ? 0L : 1L);

  if (request.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (has_body) {
    // POST mode enables the read callback and the size; CUSTOMREQUEST then swaps the method word,
    // for example to PUT, while keeping the upload.
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, on_read);
    curl_easy_setopt(h, CURLOPT_READDATA, &t);
    curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, on_seek);
    curl_easy_setopt(h, CURLOPT_SEEKDATA, &t);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, body_size);
    if (request.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method != "GET") {
    // This covers a method without a body, for example DELETE.
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  CURLcode code = curl_easy_perform(h);
  long final_status = 0;
  // The status is read before the handle returns to the pool, where another send may take it.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &final_status);
  give_back(h);

  // A declined head aborts the body with a write error, so the head itself is the answer, with its
  // body emptied.
  if (code == CURLE_WRITE_ERROR && t.head_declined) {
    t.response.body.clear();
    return std::move(t.response);
  }
  if (code != CURLE_OK) {
    // Causes are checked in order: file read, file write, caller stop, then libcurl's own text.
    if (t.body_read_failed) {
      return Err(
          make_error(Kind::Io, request.url,
                     "cannot read " + request.body_file->string() + ": " + std::strerror(t.file_errno)));
    }
    if (t.response_write_failed) {
      return Err(
          make_error(Kind::Io, request.url,
                     "cannot write " + request.response_file->string() + ": " + std::strerror(t.file_errno)));
    }
    if (t.body_stopped || t.progress_aborted)
      return Err(make_error(Kind::Aborted, request.url, "stopped by the caller"));
    std::string detail = error_text[0] ? std::string(error_text) : std::string(curl_easy_strerror(code));
    // trim removes a trailing line ending from libcurl's error text.
    return Err(make_error(kind_of(code), request.url, trim(detail)));
  }
  // When no header block was finished through the callbacks, the status comes from libcurl and
  // whatever headers were gathered are kept.
  if (!t.head_done) {
    t.response.status = final_status;
    t.response.headers = std::move(t.pending_headers);
  }
  // fflush makes buffered body bytes reach the file before success is reported; FileCloser closes
  // the file afterwards.
  if (response_file.f && std::fflush(response_file.f) != 0) {
    return Err(make_error(Kind::Io, request.url,
                          "cannot write " + request.response_file->string() + ": " + std::strerror(errno)));
  }
  return std::move(t.response);
}

}  // namespace quorvel
