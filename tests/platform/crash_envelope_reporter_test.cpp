#include "platform/crash_envelope_reporter.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/process_exit.h"

namespace quorvel {
namespace {

// A one-request-per-connection HTTP server on 127.0.0.1 that records what it
// receives; with hold() it keeps each request unanswered until release().
class IngestStandIn {
 public:
  struct Request {
    std::string head;  // request line and headers
    std::string body;
  };

  IngestStandIn() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(fd_, 8), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~IngestStandIn() {
    release();
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }

  int port() const { return port_; }
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    cv_.notify_all();
  }
  bool wait_for_requests(std::size_t n) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return requests_.size() >= n; });
  }
  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::size_t answered() {
    std::lock_guard lock(mutex_);
    return answered_;
  }

 private:
  void serve() {
    for (;;) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string data;
      char buf[4096];
      std::size_t header_end = std::string::npos, length = 0;
      while (true) {
        ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        data.append(buf, static_cast<std::size_t>(n));
        if (header_end == std::string::npos && (header_end = data.find("\r\n\r\n")) != std::string::npos) {
          auto pos = data.find("Content-Length: ");
          if (pos != std::string::npos && pos < header_end) length = std::stoul(data.substr(pos + 16));
        }
        if (header_end != std::string::npos && data.size() >= header_end + 4 + length) break;
      }
      {
        std::unique_lock lock(mutex_);
        if (header_end != std::string::npos) {
          requests_.push_back({data.substr(0, header_end), data.substr(header_end + 4)});
        }
        cv_.notify_all();
        cv_.wait(lock, [&] { return !held_; });
        ++answered_;
      }
      const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
      (void)::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);  // the client may be gone
      ::close(c);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool held_ = false;
  std::size_t answered_ = 0;
  std::vector<Request> requests_;
  std::thread thread_;
};

CrashSettings settings_for(int port) {
  CrashSettings s;
  s.dsn = parse_dsn("http://0123456789abcdef0123456789abcdef@127.0.0.1:" + std::to_string(port) + "/42");
  s.environment = "test-env";
  return s;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CrashEnvelopeReporter, PostsAnEventEnvelopeToTheIngestUrl) {
  IngestStandIn ingest;
  CrashEnvelopeReporter reporter(settings_for(ingest.port()));
  reporter.add_breadcrumb("audio", "capture restarted");
  reporter.capture_message(CrashLevel::Error, "Failed to initialize audio system: no device");
  ASSERT_TRUE(reporter.flush(std::chrono::seconds(10)));
  ASSERT_TRUE(ingest.wait_for_requests(1));

  auto request = ingest.requests().at(0);
  EXPECT_EQ(request.head.rfind("POST /api/42/envelope/ HTTP/1.1", 0), 0u) << request.head;
  EXPECT_NE(request.head.find("Content-Type: application/x-sentry-envelope"), std::string::npos);
  EXPECT_NE(request.head.find("sentry_key=0123456789abcdef0123456789abcdef"), std::string::npos);

  auto lines = lines_of(request.body);
  ASSERT_EQ(lines.size(), 3u);
  auto header = Json::parse(lines[0]);
  auto item = Json::parse(lines[1]);
  auto event = Json::parse(lines[2]);
  EXPECT_EQ(header["event_id"].get<std::string>().size(), 32u);
  EXPECT_EQ(header["event_id"], event["event_id"]);
  EXPECT_EQ(item["type"], "event");
  EXPECT_EQ(item["length"], lines[2].size());
  EXPECT_EQ(event["level"], "error");
  EXPECT_EQ(event["message"]["formatted"], "Failed to initialize audio system: no device");
  EXPECT_EQ(event["release"], "1.1.3");
  EXPECT_EQ(event["environment"], "test-env");
  ASSERT_EQ(event["breadcrumbs"]["values"].size(), 1u);
  EXPECT_EQ(event["breadcrumbs"]["values"][0]["category"], "audio");
  EXPECT_EQ(event["breadcrumbs"]["values"][0]["message"], "capture restarted");
}

TEST(CrashEnvelopeReporter, CallersNeverWaitForTheIngest) {
  IngestStandIn ingest;
  ingest.hold();
  CrashEnvelopeReporter reporter(settings_for(ingest.port()));
  reporter.capture_message(CrashLevel::Warning, "first");
  ASSERT_TRUE(ingest.wait_for_requests(1));
  // The first envelope is still unanswered; capturing more returns at once.
  reporter.capture_message(CrashLevel::Error, "second");
  reporter.capture_message(CrashLevel::Error, "third");
  EXPECT_EQ(ingest.answered(), 0u);
  ingest.release();
  ASSERT_TRUE(reporter.flush(std::chrono::seconds(10)));
  ASSERT_TRUE(ingest.wait_for_requests(3));
  auto requests = ingest.requests();
  EXPECT_EQ(Json::parse(lines_of(requests[0].body)[2])["level"], "warning");
  EXPECT_EQ(Json::parse(lines_of(requests[2].body)[2])["message"]["formatted"], "third");
}

TEST(CrashEnvelopeReporter, UnreachableIngestIsDroppedQuietly) {
  int port;
  {
    IngestStandIn closed;  // take a free port, then close it
    port = closed.port();
  }
  CrashEnvelopeReporter reporter(settings_for(port));
  reporter.capture_message(CrashLevel::Error, "lost");
  EXPECT_TRUE(reporter.flush(std::chrono::seconds(10)));
}

// The process ends through end_process (in a child process): what was captured
// just before leaves first; a stalled ingest holds the exit only for the bound.
TEST(EndProcess, SendsWhatWasCapturedOnTheWayOutWithinABound) {
  IngestStandIn ingest;
  EXPECT_EXIT(
      {
        CrashEnvelopeReporter reporter(settings_for(ingest.port()));
        reporter.capture_message(CrashLevel::Error, "captured during exit");
        end_process(3, reporter);
      },
      ::testing::ExitedWithCode(3), "");
  ASSERT_TRUE(ingest.wait_for_requests(1));
  EXPECT_EQ(Json::parse(lines_of(ingest.requests()[0].body)[2])["message"]["formatted"],
            "captured during exit");

  IngestStandIn stalled;
  stalled.hold();
  EXPECT_EXIT(
      {
        CrashEnvelopeReporter reporter(settings_for(stalled.port()));
        reporter.capture_message(CrashLevel::Error, "never answered");
        end_process(4, reporter, std::chrono::milliseconds(100));
      },
      ::testing::ExitedWithCode(4), "");
  EXPECT_TRUE(stalled.wait_for_requests(1));
}

TEST(CrashEnvelopeReporter, NoDsnMeansTheNullReporter) {
  CrashSettings off;
  EXPECT_NE(dynamic_cast<NullCrashReporter*>(make_crash_reporter(off).get()), nullptr);
  IngestStandIn ingest;
  EXPECT_NE(dynamic_cast<CrashEnvelopeReporter*>(make_crash_reporter(settings_for(ingest.port())).get()),
            nullptr);
}

TEST(CrashEnvelopeReporter, StartFromTheEnvironmentWithReportingOff) {
  ::setenv("SENTRY_DSN", "", 1);  // set but empty: off, whatever the built-in DSN is
  EXPECT_NE(dynamic_cast<NullCrashReporter*>(start_crash_reporting().get()), nullptr);
  ::unsetenv("SENTRY_DSN");
}

}  // namespace
}  // namespace quorvel
