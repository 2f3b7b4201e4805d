// The build step that compiles config/: it accepts the shipped configuration
// and stops the build, with a message, on configuration it cannot trust.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "base/json.h"
#include "support/temp_dir.h"

namespace quorvel::context {
namespace {

namespace fs = std::filesystem;

// The generator accepts this value as UPDATER_PUBLIC_KEY, and the shipped-configuration test
// depends on that. Replacing it with a value the generator rejects would make every run that is
// expected to succeed fail instead.
const char* const kKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNTE1NzI4MDhDMEU5MzA5NQpSV1NWTU9uQUNDaFhVVU11M0ZFbndG"
    "SFRuODlEK3BNQy9aUVU5NjU3Ly9kVFlMRE0xVG91Y2wyaQo=";

// Holds the outcome of one generator run: its exit status and its stdout and stderr together.
// exit_code stays -1 when the pipe could not be opened or the process did not exit normally.
struct GenRun {
  int exit_code = -1;
  std::string output;
};

class ContextGenTest : public ::testing::Test {
 public:
  void SetUp() override { reset(); }

  // A fresh copy of the shipped configuration and a full set of settings.
  void reset() {
    // The source tree is located through QUORVEL_SOURCE_DIR, which is read from the environment
    // when the test runs.
    const fs::path source = fs::path(std::getenv("QUORVEL_SOURCE_DIR")) / "config";
    // The old copy is removed first. fs::copy without overwrite_existing fails on files that
    // already exist, and removing the copy also discards edits made by an earlier case.
    fs::remove_all(dir_ / "config");
    fs::copy(source, dir_ / "config", fs::copy_options::recursive);
    // The settings are assigned as a whole, so a setting that an earlier case erased or changed is
    // restored to its shipped value.
    settings_ = {{"UPDATE_MANIFEST_URL", "https://updates.example/latest.json"},
                 {"UPDATER_PUBLIC_KEY", kKey},
                 {"BACKEND_ORIGIN", "https://project.backend.example"},
                 {"BACKEND_REALTIME_ORIGIN", "wss://project.backend.example"},
                 {"BACKEND_WILDCARD", "https://*.backend.example"},
                 {"WEB_FONT_CSS_HOST", "https://fonts.example"},
                 {"WEB_FONT_FILE_HOST", "https://fontfiles.example"},
                 {"SIGN_IN_ACCOUNT_HOST", "https://accounts.example"},
                 {"SIGN_IN_API_WILDCARD", "https://*.api.example"},
                 {"CODE_HOST", "https://code.example"},
                 {"CODE_FILES_HOST", "https://files.code.example"},
                 {"ANALYTICS_WILDCARD", "https://*.analytics.example"},
                 {"CRASH_REPORT_WILDCARD", "https://*.crash.example"}};
  }

  // Parses the named file under the copied config/, applies the change and writes the file back
  // with two-space indentation.
  void edit(const char* file, const std::function<void(Json&)>& change) {
    const fs::path p = dir_ / "config" / file;
    Json j = Json::parse(std::ifstream(p));
    change(j);
    std::ofstream(p) << j.dump(2);
  }

  GenRun run(bool release = false) {
    // Each path and each NAME=value is wrapped in single quotes. Blanks and the ";" in the
    // policy-source case therefore reach the generator as part of one argument.
    std::string cmd = std::string("'") + QUORVEL_CONTEXT_GEN + "' --config-dir '" +
                      (dir_ / "config").string() + "' --output '" + (dir_ / "out.cpp").string() + "'";
    for (const auto& [name, value] : settings_) cmd += " --set '" + name + "=" + value + "'";
    if (release) cmd += " --release";
    // The generator's messages may go to stderr, so stderr is redirected into the captured output
    // that the cases search.
    cmd += " 2>&1";
    GenRun r;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    char buf[512];
    while (pipe && std::fgets(buf, sizeof buf, pipe)) r.output += buf;
    const int status = pipe ? ::pclose(pipe) : -1;
    // A process that was ended by a signal has no exit status, so it is recorded as -1 and can
    // never equal the expected 0 or 1.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  testing::TempDir dir_;
  // std::map keeps the names sorted, so the --set flags are passed in alphabetical order.
  std::map<std::string, std::string> settings_;
};

TEST_F(ContextGenTest, CompilesTheShippedConfiguration) {
  const GenRun r = run(true);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::ifstream out(dir_ / "out.cpp");
  const std::string text((std::istreambuf_iterator<char>(out)), {});
  // The output holds a permission key from config/ and the realtime origin from the settings,
  // which shows that both the files and the substituted settings reach the generated code.
  EXPECT_NE(text.find("\"plugin:window|title\""), std::string::npos);
  EXPECT_NE(text.find("\"wss://project.backend.example\""), std::string::npos);
}

// Each case starts from a reset copy, breaks one thing, and expects exit code 1 with the given
// text somewhere in the output. The loopback case runs with --release, and the table does not show
// how a non-release run treats it. The missing-setting message shows that config/ refers to
// settings as ${NAME}.
TEST_F(ContextGenTest, StopsOnConfigurationItCannotTrust) {
  struct Case {
    const char* name;
    std::function<void(ContextGenTest&)> arrange;
    bool release;
    const char* message;
  };
  const Case cases[] = {
      {"plain http update endpoint",
       [](ContextGenTest& t) { t.settings_["UPDATE_MANIFEST_URL"] = "http://updates.example/latest.json"; },
       false, "must use https"},
      {"loopback http endpoint in a release build",
       [](ContextGenTest& t) { t.settings_["UPDATE_MANIFEST_URL"] = "http://127.0.0.1:9000/latest.json"; },
       true, "must use https"},
      {"updater key that is not a minisign key",
       [](ContextGenTest& t) { t.settings_["UPDATER_PUBLIC_KEY"] = "aGVsbG8gd29ybGQ="; }, false,
       "UPDATER_PUBLIC_KEY"},
      {"missing build setting", [](ContextGenTest& t) { t.settings_.erase("CODE_HOST"); }, false,
       "unknown setting ${CODE_HOST}"},
      {"policy source that would add a directive",
       [](ContextGenTest& t) { t.settings_["CODE_HOST"] = "https://code.example; script-src *"; }, false,
       "is not a single policy source"},
      {"unknown window key",
       [](ContextGenTest& t) { t.edit("app.json", [](Json& j) { j["app"]["windows"][0]["widht"] = 10; }); },
       false, "unknown window key \"widht\""},
      {"window key of the wrong type",
       [](ContextGenTest& t) {
         t.edit("app.json", [](Json& j) { j["app"]["windows"][0]["width"] = "wide"; });
       },
       false, "width must be a number"},
      {"first window not main",
       [](ContextGenTest& t) {
         t.edit("app.json", [](Json& j) { j["app"]["windows"][0]["label"] = "other"; });
       },
       false, "must be the window \"main\""},
      {"unreadable shell-open pattern",
       [](ContextGenTest& t) {
         t.edit("app.json", [](Json& j) { j["plugins"]["shell"]["open"] = "^(https://"; });
       },
       false, "plugins.shell.open"},
      {"permission listed twice",
       [](ContextGenTest& t) {
         t.edit("security.json", [](Json& j) { j["permissions"]["plugins"]["shell"].push_back("open"); });
       },
       false, "listed twice"},
      {"version that is not semantic",
       [](ContextGenTest& t) { t.edit("app.json", [](Json& j) { j["version"] = "1.1"; }); }, false,
       "is not a semantic version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // reset() is required because the previous case's arrange step changed settings_ or a file.
    reset();
    c.arrange(*this);
    const GenRun r = run(c.release);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
}

// An empty UPDATE_MANIFEST_URL is accepted. The generated updater settings then begin with an
// empty first member ({}) instead of the URL.
TEST_F(ContextGenTest, AnEmptyEndpointMeansNoEndpoint) {
  settings_["UPDATE_MANIFEST_URL"] = "";
  const GenRun r = run();
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::ifstream out(dir_ / "out.cpp");
  const std::string text((std::istreambuf_iterator<char>(out)), {});
  EXPECT_NE(text.find("c.plugins.updater = UpdaterSettings{{}, "), std::string::npos);
}

}  // namespace
}  // namespace quorvel::context
