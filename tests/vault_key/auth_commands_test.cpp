/*
 * Exercises the sign-in command area end to end without a real desktop. The fixture builds the
 * command bodies from auth_commands with an in-memory key store, a fixed machine id, a maintenance
 * client over a scripted HTTP client and a shell that records sign-in window calls. Tests call the
 * bodies by name through run(), which binds text arguments to a CommandArgs for the fixture's app.
 * They then read back what each fake recorded: stored keys, the prepared key, files in the temp
 * data folder, HTTP requests and window calls.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "base/build_config.h"
#include "commands/auth.h"
#include "fake_vault_key_store.h"
#include "platform/app.h"
#include "support/command_rows.h"
#include "support/fake_http_client.h"
#include "support/temp_dir.h"

namespace quorvel::commands {
namespace {
namespace fs = std::filesystem;
using testing::FakeHttpClient;
using testing::FakeVaultKeyStore;
using testing::TempDir;

// The parts of the shell the sign-in commands use: the data folder and the
// sign-in window.
class SignInShell final : public Shell {
 public:
  // Returned by app_data_dir(); a test resets it to nullopt so the folder-based commands fail with
  // "unknown path".
  std::optional<fs::path> data_dir;
  // When set, open_auth_window still records the URL first and then fails with exactly this text,
  // which the command passes on unchanged.
  std::optional<std::string> open_error;
  // Every URL open_auth_window was given, in call order, including ones that then failed.
  std::vector<std::string> opened;
  // Incremented once per close_auth_window call.
  int closes = 0;

  // The shell members the sign-in commands do not use answer with no window, success or nothing.
  std::shared_ptr<Window> window(std::string_view) override { return nullptr; }
  Status<> emit(std::string_view, const Json&) override { return {}; }
  Status<> set_app_menu(const MenuSpec&) override { return {}; }
  Status<> set_tray(const TraySpec&) override { return {}; }
  Status<> register_deep_link_schemes(const std::vector<std::string>&) override { return {}; }
  Status<> open_url(const std::string&) override { return {}; }
  Status<> reveal_path(const fs::path&) override { return {}; }
  std::optional<fs::path> app_data_dir() override { return data_dir; }
  void exit(int) override {}
  void restart() override {}
  Status<> open_auth_window(const std::string& url) override {
    opened.push_back(url);
    if (open_error) return Err(*open_error);
    return {};
  }
  void close_auth_window() override { ++closes; }
};

// Gives the same system id on every call, so the test below can compute the expected machine id
// from the same string.
class FixedMachineId final : public platform::MachineIdSource {
 public:
  Result<std::string> system_id() override { return std::string("0123456789abcdef0123456789abcdef"); }
};

class AuthCommands : public ::testing::Test {
 protected:
  // app_ is built from shell_, runtime_ and crash_, which are declared before it and so are
  // constructed first; dir_ is declared first of all, so its path is ready when the body runs.
  AuthCommands() : runtime_(1, 1), app_(shell_, runtime_, crash_) {
    shell_.data_dir = dir_.path();
    AuthCommandDeps deps;
    // The store is shared, so the test can script loads on store_ and inspect what the commands
    // stored.
    deps.key_store = store_;
    deps.machine_id = std::make_shared<FixedMachineId>();
    // The factory reads http_ each time it is called, so requests reach the fixture's fake; the
    // port-9 base URL only shapes the request URL and is never dialled.
    deps.maintenance =
        std::make_shared<MaintenanceClient>([this] { return http_; }, "http://127.0.0.1:9", "key");
    // The commands write the prepared key here; tests read prepared_.get() to see whether
    // preparation succeeded.
    deps.prepared = &prepared_;
    // Keyed by command name in a std::map, so iteration runs in alphabetical order.
    bodies_ = quorvel::testing::bodies_by_name(auth_commands(std::move(deps)));
  }

  // Builds the argument object for one call, sets each text argument, and runs the named body; an
  // unknown name makes bodies_.at throw.
  Outcome run(const std::string& command, std::map<std::string, std::string> text_args = {}) {
    CommandArgs args(command, &app_, nullptr);
    for (auto& [key, value] : text_args) args.set(key, value);
    return bodies_.at(command)(args);
  }

  TempDir dir_;
  SignInShell shell_;
  Runtime runtime_;
  NullCrashReporter crash_;
  App app_;
  // Starts with no entry, so the first successful prepare_vault_key has to create and store a key.
  std::shared_ptr<FakeVaultKeyStore> store_ = std::make_shared<FakeVaultKeyStore>();
  // A single scripted answer whose first element has value "true"; the fake repeats its last
  // answer, so every maintenance check reads the flag as set.
  std::shared_ptr<FakeHttpClient> http_ = std::make_shared<FakeHttpClient>(
      std::vector<Result<HttpResponse, HttpError>>{testing::http_answer(200, R"([{"value":"true"}])")});
  vault_key::PreparedVaultKey prepared_;
  std::map<std::string, CommandBody> bodies_;
};

// Prints the outcome's JSON on a kind mismatch, which is where an error's text sits.
void expect_ok(const Outcome& out, const Json& value) {
  EXPECT_EQ(out.kind, Outcome::Kind::Json) << out.json.dump();
  EXPECT_EQ(out.json, value);
}
// Error outcomes carry their message as a JSON string in json.
void expect_error(const Outcome& out, const std::string& text) {
  EXPECT_EQ(out.kind, Outcome::Kind::Error);
  EXPECT_EQ(out.json, text);
}

// Checks both that all seven commands exist and that nothing else is registered.
TEST_F(AuthCommands, RegistersEveryCommandOfTheArea) {
  std::vector<std::string_view> names;
  for (auto& [name, body] : bodies_) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string_view>{
                       "check_maintenance", "close_auth_window", "delete_legacy_vault", "get_machine_id",
                       "legacy_vault_exists", "open_auth_window", "prepare_vault_key"}));
}

// The first load is scripted to fail; the store's message comes back behind the "OS credential
// store unavailable: " prefix and nothing is prepared.
TEST_F(AuthCommands, PrepareVaultKeyRepliesTheMarkerOrTheStoreError) {
  store_->scripted_loads.push_back(Err(std::string("The Secret Service is locked")));
  expect_error(run("prepare_vault_key"), "OS credential store unavailable: The Secret Service is locked");
  EXPECT_FALSE(prepared_.get().has_value());

  // The temporary stream writes and closes at the end of this statement, so the file exists before
  // the next call.
  std::ofstream(dir_ / "quorvel-auth-v2.hold") << "old";
  // The store now answers with no entry, so a key is created, the marker password is replied, and
  // the v2 snapshot sealed under any earlier key is removed.
  expect_ok(run("prepare_vault_key"), std::string(vault_key::kMarkerPassword));
  EXPECT_TRUE(prepared_.get().has_value());
  EXPECT_FALSE(fs::exists(dir_ / "quorvel-auth-v2.hold"))
      << "a new key removes the snapshot keyed by the old one";
  expect_ok(run("prepare_vault_key"), std::string(vault_key::kMarkerPassword));
  // A third call adds nothing to stored: only one key text was ever written.
  EXPECT_EQ(store_->stored.size(), 1u);
}

// Deleting an absent legacy file is not an error and also replies null.
TEST_F(AuthCommands, LegacyVaultCommands) {
  expect_ok(run("legacy_vault_exists"), false);
  expect_ok(run("delete_legacy_vault"), nullptr);
  std::ofstream(dir_ / "quorvel-auth.hold") << "legacy";
  expect_ok(run("legacy_vault_exists"), true);
  expect_ok(run("delete_legacy_vault"), nullptr);
  expect_ok(run("legacy_vault_exists"), false);

  // Without a data folder neither command can form the legacy path.
  shell_.data_dir.reset();
  expect_error(run("legacy_vault_exists"), "unknown path");
  expect_error(run("delete_legacy_vault"), "unknown path");
}

TEST_F(AuthCommands, MachineIdAndMaintenance) {
  const Outcome id = run("get_machine_id");
  // The expected id is the HMAC of the fixed system id under the build's key, the same value
  // get_machine_id would give.
  expect_ok(id, platform::machine_id_hmac("0123456789abcdef0123456789abcdef", build::kMachineIdKey));
  expect_ok(run("check_maintenance"), true);
  // The request URL holds only base and path; the query travels in separate fields.
  ASSERT_EQ(http_->requests().size(), 1u);
  EXPECT_EQ(http_->requests()[0].url, "http://127.0.0.1:9/rest/v1/system_settings");
}

TEST_F(AuthCommands, SignInWindowCommandsGoToTheShell) {
  expect_ok(run("open_auth_window", {{"url", "https://accounts.example/authorize?x=1"}}), nullptr);
  EXPECT_EQ(shell_.opened, (std::vector<std::string>{"https://accounts.example/authorize?x=1"}));
  // From here the shell refuses to open, and its message becomes the command's error word for
  // word.
  shell_.open_error = "Invalid OAuth URL: relative URL without a base";
  expect_error(run("open_auth_window", {{"url", "not a url"}}),
               "Invalid OAuth URL: relative URL without a base");
  expect_ok(run("close_auth_window"), nullptr);
  EXPECT_EQ(shell_.closes, 1);
}

}  // namespace
}  // namespace quorvel::commands
