/*
 * Tests run_setup, the start-up sequence, against a dispatcher fixture whose shell points at a
 * temporary data folder. recording_steps injects one lambda per step, and each lambda appends its
 * name to steps. The audio and database steps fail when audio_error or db_error is set, so tests
 * can check the order of steps, which steps still run after a failure, what is logged and what
 * reaches the crash reporter. A menu failure is the only case shown to abort setup; tray, audio,
 * database and deep-link failures are logged and start-up goes on.
 */
#include "app/setup.h"

#include <gtest/gtest.h>

#include "app/menu_spec.h"
#include "support/dispatcher_test_support.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace quorvel::testing {
namespace {

using spdlog::level::err;
using spdlog::level::info;
using spdlog::level::warn;

class SetupTest : public DispatcherFixture {
 public:
  // Logging is initialised and filtered at info level so LogCapture sees the info start-up lines;
  // the shell's data folder is the temporary directory.
  void SetUp() override {
    log::init_logging();
    log::set_filter(log::parse_filter("info"));
    shell.set_app_data_dir(data.path());
  }
  void TearDown() override {
    // The filter is reset before the base teardown so that later tests start from the default
    // filter.
    log::set_filter(log::Filter{});
    DispatcherFixture::TearDown();
  }

  // Steps that record their order; the database step opens `open_result`.
  SetupSteps recording_steps() {
    SetupSteps s;
    s.init_audio_system = [this]() -> Status<> {
      steps.push_back("init_audio_system");
      if (audio_error) return Err(*audio_error);
      return {};
    };
    s.cleanup_stale_recovery = [this](std::chrono::seconds age) {
      steps.push_back("cleanup_stale_recovery " + std::to_string(age.count()));
    };
    // Records the path it was given, so tests can check where the database file goes, then returns
    // either the configured error or the fixture's queue.
    s.open_upload_queue = [this](App&,
                                 const std::filesystem::path& path) -> Result<QueuePtr, upload::UploadError> {
      steps.push_back("open_upload_queue");
      db_path = path;
      if (db_error) return Err(*db_error);
      return queue;
    };
    s.spawn_upload_processor = [this](const QueuePtr& q) {
      // Records whether setup passed on the same queue that the database step returned.
      steps.push_back(q == queue ? "spawn_upload_processor" : "spawn_upload_processor(other)");
    };
    s.apply_local_retention = [this](upload::UploadQueue&) { steps.push_back("apply_local_retention"); };
    s.sweep_orphan_recordings = [this](upload::UploadQueue&) { steps.push_back("sweep_orphan_recordings"); };
    // Makes the queue the app's managed state, which is what app.queue() later reports.
    s.register_queue = [this](App& a, QueuePtr q) {
      steps.push_back("register_queue");
      a.manage_queue(std::move(q));
    };
    return s;
  }

  TempDir data;
  QueuePtr queue = idle_queue();
  // Left empty, the audio and database steps succeed.
  std::optional<std::string> audio_error;
  std::optional<upload::UploadError> db_error;
  std::vector<std::string> steps;
  std::filesystem::path db_path;
};

// The expected order of every injected step; the cleanup age is 604800 seconds, which is seven
// days.
const std::vector<std::string> kAllSteps = {
    "init_audio_system",     "cleanup_stale_recovery 604800", "open_upload_queue", "spawn_upload_processor",
    "apply_local_retention", "sweep_orphan_recordings",       "register_queue",
};

TEST_F(SetupTest, RunsEveryStepInOrder) {
  LogCapture logs;
  ASSERT_TRUE(run_setup(app, recording_steps()).ok());
  EXPECT_EQ(steps, kAllSteps);
  // The database file is upload_queue.db inside the app data folder.
  EXPECT_EQ(db_path, data.path() / "upload_queue.db");
  EXPECT_EQ(app.queue(), queue);
  EXPECT_TRUE(shell.app_menu().has_value());
  EXPECT_TRUE(shell.tray().has_value());
  // One registration call, for the single scheme "quorvel".
  EXPECT_EQ(shell.registered_schemes(), (std::vector<std::vector<std::string>>{{"quorvel"}}));
  EXPECT_EQ(logs.count(info, "Quorvel starting up"), 1);
  EXPECT_EQ(logs.count(info, "Upload queue initialized"), 1);
  for (const auto& line : logs.lines()) {
    if (line.text == "Quorvel starting up") {
      // The start-up line is logged under the target quorvel_lib.
      EXPECT_EQ(line.target, "quorvel_lib");
    }
  }
  EXPECT_TRUE(crash.messages().empty());
}

TEST_F(SetupTest, MenuFailureStopsStartUp) {
  // A failing app menu ends setup before any injected step runs and before the queue exists. The
  // error is the shell's text unchanged; setup_failure_message adds the prefix.
  shell.fail("set_app_menu", "menu bar unavailable");
  auto result = run_setup(app, recording_steps());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "menu bar unavailable");
  EXPECT_EQ(setup_failure_message(result.error()),
            "Failed to setup app: error encountered during setup hook: menu bar unavailable");
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(app.queue(), nullptr);
}

// Each failure below leaves start-up running; the table says what else happens.
struct FailureCase {
  const char* name;
  std::function<void(SetupTest&)> arrange;
  // Whether the database step returned a queue; when false, the steps after open_upload_queue do
  // not run.
  bool has_queue;
  std::pair<spdlog::level::level_enum, std::string> logged;
  std::vector<std::string> reported;  // crash-report messages at error level
};

class SetupFailureTest : public SetupTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SetupFailureTest, StartUpContinues) {
  const auto& c = GetParam();
  c.arrange(*this);
  LogCapture logs;
  ASSERT_TRUE(run_setup(app, recording_steps()).ok());
  if (c.has_queue) {
    EXPECT_EQ(steps, kAllSteps);
    EXPECT_EQ(app.queue(), queue);
  } else {
    // Without a queue, setup stops after open_upload_queue: no processor, retention, sweep or
    // registration.
    EXPECT_EQ(steps, (std::vector<std::string>{"init_audio_system", "cleanup_stale_recovery 604800",
                                               "open_upload_queue"}));
    EXPECT_EQ(app.queue(), nullptr);
  }
  // Each failure is logged once at the level the table gives. Audio and database failures also go
  // to the crash reporter at error level; tray and deep-link failures do not.
  EXPECT_EQ(logs.count(c.logged.first, c.logged.second), 1);
  auto messages = crash.messages();
  ASSERT_EQ(messages.size(), c.reported.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i].level, CrashLevel::Error);
    EXPECT_EQ(messages[i].text, c.reported[i]);
  }
  // Only the deep_links_refused row leaves no registered scheme, since that registration call is
  // the one that failed.
  EXPECT_EQ(shell.registered_schemes().size(), c.name == std::string("deep_links_refused") ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SetupFailureTest,
    ::testing::Values(
        FailureCase{"no_tray_host",
                    [](SetupTest& t) { t.shell.fail("set_tray", "no tray host"); },
                    true,
                    {warn, "Failed to create tray icon: no tray host"},
                    {}},
        FailureCase{"no_audio_system",
                    [](SetupTest& t) { t.audio_error = "no capture device"; },
                    true,
                    {err, "Failed to initialize audio system: no capture device"},
                    {"Failed to initialize audio system: no capture device"}},
        FailureCase{
            "database_does_not_open",
            [](SetupTest& t) { t.db_error = upload::UploadError::database("unable to open database file"); },
            false,
            {err, "Failed to initialize upload queue: Database error: unable to open database file"},
            {"Failed to initialize upload queue: Database error: unable to open database file"}},
        FailureCase{"deep_links_refused",
                    [](SetupTest& t) { t.shell.fail("register_deep_link_schemes", "denied"); },
                    true,
                    {warn, "Failed to register deep link protocol: denied"},
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupTest, WithoutTheDatabaseOnlyQueueCommandsAreRefused) {
  db_error = upload::UploadError::database("unable to open database file");
  ASSERT_TRUE(run_setup(app, recording_steps()).ok());
  // Queue commands fail with the state-not-managed message for the queue field, which is reported
  // before the missing entryId argument.
  auto refused = invoke_and_wait("retry_upload", Json::object());  // entryId missing too
  EXPECT_EQ(
      refused->only().error,
      Json("state not managed for field `queue` on command `retry_upload`. You must call `.manage()` before "
           "using this command"));
  auto local = invoke_and_wait("get_local_retention", Json::object());
  EXPECT_EQ(local->only().error.get<std::string>().rfind("state not managed for field `queue`", 0), 0u);
  auto recording = invoke_and_wait("get_status", Json::object());
  // Commands that need no queue still reach their body.
  EXPECT_EQ(recording->only().value(), Json("get_status"));  // the fixture's body answered
}

TEST_F(SetupTest, UnresolvedDataFolderUsesTheWorkingDirectory) {
  shell.set_app_data_dir(std::nullopt);
  ASSERT_TRUE(run_setup(app, recording_steps()).ok());
  // With no data folder, the database path is relative to the working directory.
  EXPECT_EQ(db_path, std::filesystem::path(".") / "upload_queue.db");
}

TEST_F(SetupTest, BuildsWithoutAnyInjectedStep) {
  // With every step left empty, setup still succeeds, creates no queue and reports nothing.
  ASSERT_TRUE(run_setup(app, SetupSteps{}).ok());
  EXPECT_EQ(app.queue(), nullptr);
  EXPECT_TRUE(crash.messages().empty());
}

TEST(MenuSpec, ApplicationMenuAndTray) {
  using K = MenuItem::Kind;
  // Flattens a menu item to one string: custom items become id|label|accelerator, where an empty
  // accelerator leaves a trailing bar, and other kinds become fixed tags.
  auto describe = [](const MenuItem& item) {
    switch (item.kind) {
      case K::Custom:
        return item.id + "|" + item.label + "|" + item.accelerator;
      case K::Separator:
        return std::string("---");
      case K::CloseWindow:
        return std::string("<close>");
      case K::Undo:
        return std::string("<undo>");
      case K::Redo:
        return std::string("<redo>");
      case K::Cut:
        return std::string("<cut>");
      case K::Copy:
        return std::string("<copy>");
      case K::Paste:
        return std::string("<paste>");
      case K::SelectAll:
        return std::string("<select-all>");
    }
    // Reached only for a kind that the switch does not list.
    return std::string("?");
  };
  std::vector<std::string> menu;
  for (const auto& sub : menu::app_menu().submenus) {
    menu.push_back("[" + sub.title + "]");
    for (const auto& item : sub.items) menu.push_back(describe(item));
  }
  EXPECT_EQ(menu, (std::vector<std::string>{"[File]",
                                            "new-project|New Project|CmdOrCtrl+N",
                                            "import-audio|Import Audio|",
                                            "---",
                                            "<close>",
                                            "[Edit]",
                                            "<undo>",
                                            "<redo>",
                                            "---",
                                            "<cut>",
                                            "<copy>",
                                            "<paste>",
                                            "<select-all>",
                                            "[View]",
                                            "zoom-in|Zoom In|CmdOrCtrl+=",
                                            "zoom-out|Zoom Out|CmdOrCtrl+-",
                                            "zoom-actual|Actual Size|CmdOrCtrl+0",
                                            "---",
                                            "toggle-fullscreen|Toggle Fullscreen|F11",
                                            "[Help]",
                                            "documentation|Documentation|",
                                            "send-feedback|Send Feedback|"}));
  auto tray = menu::tray_menu();
  EXPECT_EQ(tray.tooltip, "Quorvel");
  std::vector<std::string> items;
  for (const auto& item : tray.items) items.push_back(describe(item));
  EXPECT_EQ(items,
            (std::vector<std::string>{"show-hide|Show / Hide Window|", "---", "tray-quit|Quit Quorvel|"}));
}

}  // namespace
}  // namespace quorvel::testing
