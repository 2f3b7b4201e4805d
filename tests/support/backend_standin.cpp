#include "support/backend_standin.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/curl_http_client.h"

extern char** environ;

namespace quorvel::testing {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(60);

}  // namespace

Result<std::unique_ptr<BackendStandin>, std::string> BackendStandin::start() {
  const char* source = std::getenv("QUORVEL_SOURCE_DIR");
  if (!source) return Err(std::string("QUORVEL_SOURCE_DIR is not set"));
  std::string server = (std::filesystem::path(source) / "dev" / "backend" / "server.mjs").string();
  if (!std::filesystem::exists(server)) return Err("missing " + server);

  int out[2];
  // With O_CLOEXEC, neither pipe end leaks into the child as is. Only the dup2 onto standard
  // output survives the exec, because dup2 leaves the new descriptor without the close-on-exec
  // flag.
  if (::pipe2(out, O_CLOEXEC) != 0) return Err(std::string("pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::string node = "node";
  std::string port_flag = "--port";
  std::string port = "0";
  char* argv[] = {node.data(), server.data(), port_flag.data(), port.data(), nullptr};
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, "node", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return Err(std::string("cannot start node: ") + std::strerror(rc));
  }

  std::unique_ptr<BackendStandin> standin(new BackendStandin());
  standin->pid_ = pid;
  std::string seen;
  auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  // The loop stops on a URL, the 60 s deadline, a poll timeout or error, or end of file. The
  // output is accumulated across reads because the line may arrive in pieces.
  while (standin->url_.empty()) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[512];
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<std::size_t>(n));
    auto pos = seen.find("listening ");
    if (pos != std::string::npos) {
      auto end = seen.find('\n', pos);
      // 10 is the length of "listening ", so the URL is the text after it up to the newline, with
      // the newline excluded.
      if (end != std::string::npos) standin->url_ = seen.substr(pos + 10, end - pos - 10);
    }
  }
  ::close(out[0]);  // the server writes nothing more to standard output
  // The captured output goes into the error message to show why start-up failed. Returning here
  // destroys standin, which stops the child.
  if (standin->url_.empty()) return Err("the stand-in did not start: " + seen);
  CurlHttpOptions options;
  options.timeout = std::chrono::seconds(30);
  options.connect_timeout = std::chrono::seconds(5);
  standin->client_ = std::make_unique<CurlHttpClient>(options);
  return standin;
}

BackendStandin::~BackendStandin() {
  // pid_ stays -1 when start failed before the spawn, so there is no child to signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Give it a few seconds to close its database, then stop it hard.
  int status = 0;
  // 250 polls 20 ms apart give the child about 5 s to exit after SIGTERM before it is killed. The
  // final blocking waitpid reaps it either way.
  for (int i = 0; i < 250; ++i) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) return;
    ::usleep(20000);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
}

Json BackendStandin::control(const std::string& method, const std::string& route, const Json* body) {
  HttpRequest req;
  req.method = method;
  req.url = url_ + "/__control/" + route;
  if (body) {
    req.body = body->dump();
    req.headers = {{"Content-Type", "application/json"}};
  }
  auto r = client_->send(req);
  if (!r) {
    ADD_FAILURE() << "stand-in " << method << " " << route << ": " << r.error().message;
    return nullptr;
  }
  if (r->status != 200) {
    ADD_FAILURE() << "stand-in " << method << " " << route << " answered " << r->status << ": " << r->body;
    return nullptr;
  }
  // The answer body is parsed without exceptions, so a body that is not JSON does not throw out of
  // the test.
  return Json::parse(r->body, nullptr, false);
}

Json BackendStandin::reset() { return control("POST", "reset", nullptr); }
Json BackendStandin::fault(const Json& spec) { return control("POST", "fault", &spec); }
Json BackendStandin::clear_faults() { return control("DELETE", "faults", nullptr); }
Json BackendStandin::log() { return control("GET", "log", nullptr); }
Json BackendStandin::clear_log() { return control("DELETE", "log", nullptr); }
Json BackendStandin::seed(const Json& spec) { return control("POST", "seed", &spec); }
Json BackendStandin::rows(const std::string& table) { return control("GET", "rows/" + table, nullptr); }

std::filesystem::path BackendStandin::files_dir() {
  Json info = control("GET", "info", nullptr);
  // An empty path comes back when the info call failed or did not answer with an object.
  return info.is_object() ? std::filesystem::path(info.value("filesDir", "")) : std::filesystem::path();
}

Json BackendStandin::seed_user(const std::string& user_id, const std::string& token) {
  return seed(Json{{"users", Json::array({Json{{"id", user_id}}})},
                   {"tokens", Json::array({Json{{"token", token}, {"userId", user_id}}})}});
}

// Decodes standard base64. Characters outside the alphabet, including '=' padding and line breaks,
// are skipped. Each character adds 6 bits, and a byte is emitted whenever 8 or more are pending.
// For example, after two characters 12 bits have come in, one byte is out and 4 bits wait.
std::string BackendStandin::decode_base64(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  int bits = 0;
  unsigned acc = 0;
  for (char c : text) {
    int v = value(c);
    if (v < 0) continue;
    // Unsigned shifting drops old high bits harmlessly, because only the 8 bits just above the
    // pending remainder are ever read.
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  return out;
}

}  // namespace quorvel::testing
