/*
 * Tests the transcription worker's command line and output. parse_worker_args and find_worker_flag
 * are checked against tables. transcribe_worker_main is run in-process, writing into a temporary
 * file. write_worker_message is checked for every message kind, including replacement of invalid
 * UTF-8. The same main is then run as a separate process spawned from the probe binary. A command
 * line that parses answers unavailable with exit code 1; one that does not parse answers an engine
 * error with exit code 2. Either way, exactly one JSON line goes to stdout.
 */
#include "transcribe/worker.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Declared so posix_spawn can hand the test's own environment to the child.
extern char** environ;

namespace quorvel::transcribe {
namespace {

using Args = std::vector<std::string>;

// The writer leaves the position at the end, so rewind first or nothing would be read.
std::string read_all(std::FILE* f) {
  std::rewind(f);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

// Runs the worker in this process and returns its exit code and output.
std::pair<int, std::string> run_worker(const Args& args) {
  // tmpfile is removed automatically when closed.
  std::FILE* out = std::tmpfile();
  int code = transcribe_worker_main(args, out);
  std::string text = read_all(out);
  std::fclose(out);
  return {code, text};
}

const std::string kUnavailableLine =
    R"({"type":"error","code":"unavailable","message":"Private mode needs macOS 26 or later on this Mac"})"
    "\n";

struct ParseCase {
  const char* name;
  Args args;  // behind "quorvel"
  std::optional<WorkerArgs> expected;
  const char* error;  // when expected is none
};

// Parsing starts after the first exact switch and reads the rest as flag-value pairs. A value may
// look like a flag, and a later value overwrites an earlier one. speakers must be a plain unsigned
// 32-bit number, optionally with one leading +, and is clamped to 1 through 10 (4294967295 gives
// 10, 4294967296 is rejected). A lone last flag needs a value. An unknown flag with a value is
// refused before the missing-audio check.
TEST(ParseWorkerArgs, Table) {
  const ParseCase cases[] = {
      {"only the switch", {"--transcribe-worker"}, std::nullopt, "--audio is required"},
      {"audio only defaults to one speaker",
       {"--transcribe-worker", "--audio", "a.ogg"},
       WorkerArgs{"a.ogg", {}, 1},
       ""},
      {"empty audio path", {"--transcribe-worker", "--audio", ""}, WorkerArgs{"", {}, 1}, ""},
      {"all three flags",
       {"--transcribe-worker", "--locale", "de-DE", "--speakers", "4", "--audio", "x"},
       WorkerArgs{"x", "de-DE", 4},
       ""},
      {"empty locale", {"--transcribe-worker", "--audio", "x", "--locale", ""}, WorkerArgs{"x", "", 1}, ""},
      {"speakers 0 becomes 1",
       {"--transcribe-worker", "--audio", "x", "--speakers", "0"},
       WorkerArgs{"x", {}, 1},
       ""},
      {"speakers 99 becomes 10",
       {"--transcribe-worker", "--audio", "x", "--speakers", "99"},
       WorkerArgs{"x", {}, 10},
       ""},
      {"speakers with plus",
       {"--transcribe-worker", "--audio", "x", "--speakers", "+3"},
       WorkerArgs{"x", {}, 3},
       ""},
      {"speakers at u32 max",
       {"--transcribe-worker", "--audio", "x", "--speakers", "4294967295"},
       WorkerArgs{"x", {}, 10},
       ""},
      {"later value wins",
       {"--transcribe-worker", "--audio", "a", "--audio", "b", "--speakers", "2", "--speakers", "5"},
       WorkerArgs{"b", {}, 5},
       ""},
      {"value that looks like a flag",
       {"--transcribe-worker", "--audio", "--speakers", "--locale", "fr"},
       WorkerArgs{"--speakers", "fr", 1},
       ""},
      {"arguments before the switch are ignored",
       {"--bogus", "--audio", "--transcribe-worker", "--audio", "y"},
       WorkerArgs{"y", {}, 1},
       ""},
      {"speakers -1",
       {"--transcribe-worker", "--audio", "x", "--speakers", "-1"},
       std::nullopt,
       "bad --speakers -1"},
      {"speakers 3.5",
       {"--transcribe-worker", "--audio", "x", "--speakers", "3.5"},
       std::nullopt,
       "bad --speakers 3.5"},
      {"speakers above u32",
       {"--transcribe-worker", "--audio", "x", "--speakers", "4294967296"},
       std::nullopt,
       "bad --speakers 4294967296"},
      {"speakers empty",
       {"--transcribe-worker", "--audio", "x", "--speakers", ""},
       std::nullopt,
       "bad --speakers "},
      {"speakers two plus signs",
       {"--transcribe-worker", "--audio", "x", "--speakers", "++3"},
       std::nullopt,
       "bad --speakers ++3"},
      {"speakers plus alone",
       {"--transcribe-worker", "--audio", "x", "--speakers", "+"},
       std::nullopt,
       "bad --speakers +"},
      {"speakers with blank",
       {"--transcribe-worker", "--audio", "x", "--speakers", " 3"},
       std::nullopt,
       "bad --speakers  3"},
      {"speakers last",
       {"--transcribe-worker", "--audio", "x", "--speakers"},
       std::nullopt,
       "--speakers needs a value"},
      {"audio last", {"--transcribe-worker", "--audio"}, std::nullopt, "--audio needs a value"},
      {"foreign flag last",
       {"--transcribe-worker", "--audio", "x", "--verbose"},
       std::nullopt,
       "--verbose needs a value"},
      {"foreign flag with value",
       {"--transcribe-worker", "--audio", "x", "--model", "m"},
       std::nullopt,
       "unknown flag --model"},
      {"error in a pair wins over missing audio",
       {"--transcribe-worker", "--model", "m"},
       std::nullopt,
       "unknown flag --model"},
      {"second switch is a foreign flag",
       {"--transcribe-worker", "--audio", "x", "--transcribe-worker", "v"},
       std::nullopt,
       "unknown flag --transcribe-worker"},
      {"switch match is case-sensitive",
       {"--Transcribe-Worker", "--audio", "x"},
       std::nullopt,
       "--audio is required"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets a program path as argv[0], which the parser skips.
    Args args{"/opt/quorvel/quorvel"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto parsed = parse_worker_args(args);
    if (c.expected) {
      ASSERT_TRUE(parsed.ok()) << parsed.error();
      EXPECT_EQ(*parsed, *c.expected);
    } else {
      ASSERT_FALSE(parsed.ok());
      EXPECT_EQ(parsed.error(), c.error);
    }
  }
}

TEST(FindWorkerFlag, FirstExactMatch) {
  // The first exact match is returned as its index: here 2, not 3.
  EXPECT_EQ(find_worker_flag({"q", "x", "--transcribe-worker", "--transcribe-worker"}), 2u);
  // Exact matching only, so neither "=1" nor a leading blank counts, and an empty list gives none.
  EXPECT_EQ(find_worker_flag({"q", "--transcribe-worker=1", " --transcribe-worker"}), std::nullopt);
  EXPECT_EQ(find_worker_flag({}), std::nullopt);
}

TEST(TranscribeWorkerMain, ReadableLineAnswersUnavailableWithCode1) {
  // 99 parses, being clamped to 10, so the line is readable and the answer is unavailable with
  // exit 1.
  auto [code, out] = run_worker({"quorvel", "--transcribe-worker", "--audio", "a.ogg", "--speakers", "99"});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, kUnavailableLine);
}

TEST(TranscribeWorkerMain, UnreadableLineAnswersEngineWithCode2) {
  auto [code, out] = run_worker({"quorvel", "--transcribe-worker"});
  EXPECT_EQ(code, 2);
  EXPECT_EQ(out, R"({"type":"error","code":"engine","message":"--audio is required"})"
                 "\n");
  auto [code2, out2] = run_worker({"quorvel", "--transcribe-worker", "--audio", "x", "--speakers", "3.5"});
  EXPECT_EQ(code2, 2);
  EXPECT_EQ(out2, R"({"type":"error","code":"engine","message":"bad --speakers 3.5"})"
                  "\n");
}

TEST(WriteWorkerMessage, EveryKindInMemberOrder) {
  LocalTranscript transcript{"hi there", {{1.0, 2.5, "hi there", "Speaker 1"}}, 2.5, "test", "en-US", 1};
  struct Case {
    const char* name;
    WorkerMessage message;
    const char* line;
  };
  const Case cases[] = {
      {"progress", WorkerProgress{"decoding", 0.5},
       R"({"type":"progress","stage":"decoding","fraction":0.5})"},
      {"progress integral fraction", WorkerProgress{"speakers", 1.0},
       R"({"type":"progress","stage":"speakers","fraction":1.0})"},
      {"done", WorkerDone{transcript},
       R"({"type":"done","transcript":{"text":"hi there","segments":[{"start":1.0,"end":2.5,"text":"hi there",)"
       R"("speaker":"Speaker 1"}],"durationSeconds":2.5,"engine":"test","locale":"en-US","speakerCount":1}})"},
      {"error with escapes", WorkerError{"io", "File error: \"x\"\n"},
       R"({"type":"error","code":"io","message":"File error: \"x\"\n"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* out = std::tmpfile();
    write_worker_message(c.message, out);
    EXPECT_EQ(read_all(out), std::string(c.line) + "\n");
    std::fclose(out);
  }
}

// Bytes that are not UTF-8 (an argument repeated in an error, say) become
// U+FFFD: the message is still written, as exactly one line.
TEST(WriteWorkerMessage, InvalidUtf8IsReplacedAndTheLineWritten) {
  struct Case {
    const char* name;
    WorkerMessage message;
    const char* line;
  };
  // Each invalid byte becomes EF BF BD, and a sequence cut off at the end becomes a single
  // replacement.
  const Case cases[] = {
      {"error message", WorkerError{"engine", "\xff\xfe broken"},
       "{\"type\":\"error\",\"code\":\"engine\",\"message\":\"\xEF\xBF\xBD\xEF\xBF\xBD broken\"}"},
      {"cut sequence at the end", WorkerError{"engine", "unknown flag --a\xC3"},
       "{\"type\":\"error\",\"code\":\"engine\",\"message\":\"unknown flag --a\xEF\xBF\xBD\"}"},
      {"progress stage",
       WorkerProgress{"dec\x80"
                      "ding",
                      0.25},
       "{\"type\":\"progress\",\"stage\":\"dec\xEF\xBF\xBD"
       "ding\",\"fraction\":0.25}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* out = std::tmpfile();
    write_worker_message(c.message, out);
    EXPECT_EQ(read_all(out), std::string(c.line) + "\n");
    std::fclose(out);
  }
}

// The real process: exit code, exactly one line on stdout, nothing on stderr.
struct ProcessResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Spawns the probe with its stdout and stderr duplicated onto two temporary files, then waits for
// it. exit_code stays -1 if the spawn fails or the child does not exit normally.
ProcessResult run_probe(const Args& extra) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(out), 1);
  posix_spawn_file_actions_adddup2(&actions, fileno(err), 2);
  Args args{QUORVEL_WORKER_PROBE};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  // posix_spawn takes non-const char pointers, and a.data() gives one for a non-const string.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ProcessResult result;
  if (posix_spawn(&pid, QUORVEL_WORKER_PROBE, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  // The child wrote through duplicated descriptors that share the file offset; read_all rewinds
  // before reading.
  result.out = read_all(out);
  result.err = read_all(err);
  std::fclose(out);
  std::fclose(err);
  return result;
}

TEST(WorkerProcess, ExitCodesAndOneLine) {
  // A backslash path still parses, and the written line ends in a bare newline with no carriage
  // return.
  ProcessResult readable = run_probe({"--transcribe-worker", "--audio", "C:\\rec.ogg", "--locale", "en-US"});
  EXPECT_EQ(readable.exit_code, 1);
  EXPECT_EQ(readable.out, kUnavailableLine);
  EXPECT_EQ(readable.out.find('\r'), std::string::npos);
  EXPECT_EQ(readable.err, "");

  // --speakers given last has no value, so the answer is the engine error with exit 2.
  ProcessResult unreadable = run_probe({"--transcribe-worker", "--audio", "x", "--speakers"});
  EXPECT_EQ(unreadable.exit_code, 2);
  EXPECT_EQ(unreadable.out, R"({"type":"error","code":"engine","message":"--speakers needs a value"})"
                            "\n");
  EXPECT_EQ(unreadable.err, "");
}

// An argument that is not UTF-8 in the error still gives exactly one line.
TEST(WorkerProcess, InvalidUtf8ArgumentsStillGiveOneLine) {
  struct Case {
    const char* name;
    Args args;
    const char* line;
  };
  // Invalid bytes repeated from an argument into the error text are replaced, and the line is
  // still written whole.
  const Case cases[] = {
      {"foreign flag",
       {"--transcribe-worker", "--\xff", "v"},
       "{\"type\":\"error\",\"code\":\"engine\",\"message\":\"unknown flag --\xEF\xBF\xBD\"}\n"},
      {"speaker count",
       {"--transcribe-worker", "--audio", "x", "--speakers", "4\xC3"},
       "{\"type\":\"error\",\"code\":\"engine\",\"message\":\"bad --speakers 4\xEF\xBF\xBD\"}\n"},
      {"flag without its value",
       {"--transcribe-worker", "--audio", "x", "\xfe"},
       "{\"type\":\"error\",\"code\":\"engine\",\"message\":\"\xEF\xBF\xBD needs a value\"}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult r = run_probe(c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, c.line);
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace quorvel::transcribe
