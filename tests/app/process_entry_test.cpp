/*
 * Tests process start-up. dispatch_process chooses between the transcription worker and the
 * desktop app from the argument list. run_with_large_stack and run_on_large_stack run work on a
 * separate thread with a large stack and turn a thrown exception or a thread-creation failure into
 * a ContextThreadError, which report_context_failure prints as one line while choosing the exit
 * code. The last test launches the built executable in worker mode with the display variables
 * unset and parses the single JSON line it prints.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "app/context_thread.h"
#include "app/worker_switch.h"
#include "base/json.h"

namespace quorvel {
namespace {

TEST(WorkerSwitch, OnlyTheExactArgumentSelectsTheWorker) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool worker;
  };
  // The worker is chosen when any argument, argv[0] included, equals "--transcribe-worker". A
  // different letter case, an "=value", a single dash, a trailing space or a text before the
  // switch all fail.
  const Case cases[] = {
      {"program path only", {"/opt/quorvel"}, false},
      {"switch after the program", {"/opt/quorvel", "--transcribe-worker"}, true},
      {"last of several", {"/opt/quorvel", "--audio", "a.ogg", "x", "--transcribe-worker"}, true},
      {"first of several", {"/opt/quorvel", "--transcribe-worker", "--audio", "a.ogg"}, true},
      {"as the program path", {"--transcribe-worker"}, true},
      {"letter case differs", {"/opt/quorvel", "--Transcribe-worker"}, false},
      {"value joined with =", {"/opt/quorvel", "--transcribe-worker=1"}, false},
      {"one leading dash", {"/opt/quorvel", "-transcribe-worker"}, false},
      {"trailing blank", {"/opt/quorvel", "--transcribe-worker "}, false},
      {"inside a longer argument", {"/opt/quorvel", "x--transcribe-worker"}, false},
      {"deep link", {"/opt/quorvel", "quorvel://auth"}, false},
  };
  // Each row uses stub entry points: the worker stub records its arguments and returns 2, the
  // desktop stub counts its runs and returns 0, so the returned code shows which one ran.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> seen;
    int desktop_runs = 0;
    int code = dispatch_process(
        c.args,
        [&](const std::vector<std::string>& args) {
          seen = args;
          return 2;
        },
        [&] {
          ++desktop_runs;
          return 0;
        });
    EXPECT_EQ(code, c.worker ? 2 : 0);
    EXPECT_EQ(desktop_runs, c.worker ? 0 : 1);
    if (c.worker) {
      EXPECT_EQ(seen, c.args);  // the worker gets the whole list, program path first
    }
  }
}

TEST(ContextThread, RunsOnALargeStackAndReturnsTheResult) {
  auto main_thread = std::this_thread::get_id();
  auto result = run_with_large_stack<std::size_t>([&] {
    EXPECT_NE(std::this_thread::get_id(), main_thread);
    pthread_attr_t attr;
    std::size_t size = 0;
    // pthread_getattr_np is a GNU extension; it reports the running thread's actual stack size,
    // which must be at least the requested constant.
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    return size;
  });
  ASSERT_TRUE(result.ok());
  EXPECT_GE(*result, kContextThreadStackSize);
}

TEST(ContextThread, Failures) {
  // An exception thrown by the body comes back as Kind::Failed carrying the exception's what()
  // text.
  auto failed = run_with_large_stack<int>([]() -> int { throw std::runtime_error("asset table corrupt"); });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind, ContextThreadError::Kind::Failed);
  EXPECT_EQ(failed.error().message, "asset table corrupt");

  // A one-byte stack cannot be created; the message still begins with the fixed 8MiB text,
  // whatever size was asked for.
  auto not_created = run_on_large_stack([] {}, 1);  // below the system's minimum
  ASSERT_FALSE(not_created.ok());
  EXPECT_EQ(not_created.error().kind, ContextThreadError::Kind::CannotCreate);
  EXPECT_EQ(not_created.error().message.rfind("unable to create thread with 8MiB stack: ", 0), 0u);
}

TEST(ContextThread, FailureLinesAndExitCodes) {
  struct Case {
    const char* name;
    ContextThreadError error;
    int code;
    std::string line;
  };
  // Failed maps to exit code 101 with a fixed line; CannotCreate maps to exit code 1 and prints
  // its own message. Each line ends in a newline.
  const Case cases[] = {
      {"builder failed",
       {ContextThreadError::Kind::Failed, "asset table corrupt"},
       101,
       "the generated application context failed during its creation\n"},
      {"no thread",
       {ContextThreadError::Kind::CannotCreate, "unable to create thread with 8MiB stack: x"},
       1,
       "unable to create thread with 8MiB stack: x\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A temporary file catches the written line; rewinding is needed before reading back what was
    // just written.
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(report_context_failure(c.error, f), c.code);
    std::rewind(f);
    std::array<char, 256> buf{};
    std::size_t n = std::fread(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf.data(), n), c.line);
  }
}

// Runs the built executable without a display; returns exit code and stdout.
std::pair<int, std::string> run_executable(const std::string& args) {
  const char* bin = std::getenv("QUORVEL_BINARY_DIR");
  // Under CTest the build folder is given; run by hand, it is two levels up.
  std::filesystem::path build = bin ? std::filesystem::path(bin)
                                    : std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../..";
  std::filesystem::path exe = build / "src/app/quorvel";
  EXPECT_TRUE(std::filesystem::exists(exe)) << exe;
  // Unsetting DISPLAY and WAYLAND_DISPLAY leaves no display to connect to; stderr is discarded so
  // that only stdout's JSON is read.
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + exe.string() + " " + args + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {-1, {}};
  std::string out;
  std::array<char, 256> buf;
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
  int status = ::pclose(pipe);
  // A run ended by a signal gives -1 instead of an exit code, as does a popen that failed earlier.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(ProcessEntry, WorkerModeNeedsNoDisplay) {
  auto [code, out] = run_executable("--audio /tmp/none.ogg --transcribe-worker");
  // The worker reads only what follows the switch; here nothing, so the real
  // worker reports its missing flag, the placeholder "unavailable".
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\n');
  EXPECT_EQ(out.find('\n'), out.size() - 1) << "exactly one line";
  auto line = Json::parse(out);
  EXPECT_EQ(line["type"], "error");
  EXPECT_TRUE(line["code"] == "unavailable" || line["code"] == "engine") << out;
  // The exit code follows the error code: 1 for "unavailable", 2 for "engine".
  EXPECT_EQ(code, line["code"] == "unavailable" ? 1 : 2);

  // With the switch first, the audio flag comes after it; the expected result is still
  // "unavailable" with exit code 1.
  auto [code2, out2] = run_executable("--transcribe-worker --audio /tmp/none.ogg");
  auto line2 = Json::parse(out2);
  EXPECT_EQ(line2["code"], "unavailable");
  EXPECT_EQ(code2, 1);
}

}  // namespace
}  // namespace quorvel
