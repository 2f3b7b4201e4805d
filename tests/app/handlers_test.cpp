/*
 * Tests the desktop event handlers through a fake shell. The fixture installs them with a
 * recording flag the test can switch, a recorder for preservation requests and a site base URL,
 * then hands the filled hooks to the shell so that window close, menu, tray, second-instance and
 * exit events reach them. Assertions read what the handlers did from the shell's emitted events,
 * opened URLs and exit codes, and from the main window's call log. Table rows that call
 * on_menu_event or on_second_instance directly build a fresh shell and App, so nothing carries
 * over between rows.
 */
#include "app/handlers.h"

#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/runtime.h"
#include "support/fake_crash_reporter.h"
#include "support/fake_shell.h"

namespace quorvel::testing {
namespace {

using Calls = std::vector<std::string>;

class HandlersTest : public ::testing::Test {
 public:
  HandlersTest() {
    // The shell hands out the main window by its base type; the cast reaches the fake's call log,
    // failure switches and state queries that the tests use.
    main = std::dynamic_pointer_cast<FakeWindow>(shell.window("main"));
    // The lambdas read and write fixture fields, so a test can flip recording at any point and the
    // installed handlers see the new value on the next event.
    install_handlers(
        hooks, app,
        {[this] { return recording; }, [this](std::string_view reason) { preserved.emplace_back(reason); },
         "https://site.example/"});
    (void)shell.run(hooks);  // hands the hooks to the shell; no setup here
  }

  // Collects the string payload of every event the shell emitted under this name, in emission
  // order.
  std::vector<std::string> payloads(std::string_view event) const {
    std::vector<std::string> out;
    for (const auto& e : shell.emitted(event)) out.push_back(e.payload.get<std::string>());
    return out;
  }

  FakeShell shell;
  FakeCrashReporter crash;
  Runtime runtime{1, 1};
  App app{shell, runtime, crash};
  ShellHooks hooks;
  std::shared_ptr<FakeWindow> main;
  bool recording = false;
  std::vector<std::string> preserved;
};

TEST_F(HandlersTest, CloseOfTheMainWindowIsVetoedWhileRecording) {
  recording = true;
  // While recording, closing the main window is refused and a close-window menu action goes to the
  // page instead, once per attempt, so two attempts emit two.
  EXPECT_FALSE(shell.request_close("main"));
  EXPECT_FALSE(shell.request_close("main"));
  EXPECT_EQ(payloads("menu-action"), (std::vector<std::string>{"close-window", "close-window"}));
  EXPECT_NE(shell.window("main"), nullptr);

  shell.add_window("oauth");
  EXPECT_TRUE(shell.request_close("oauth"));  // other windows are never held back
  // Still two: closing the oauth window emitted nothing.
  EXPECT_EQ(shell.emitted().size(), 2u);

  // Makes the shell's emit fail; the veto does not depend on the page hearing about it.
  shell.fail("emit", "page gone");
  EXPECT_FALSE(shell.request_close("main"));  // an emit failure does not let the close through

  recording = false;
  EXPECT_TRUE(shell.request_close("main"));
  // Once recording stops, the close goes through and the shell drops the window.
  EXPECT_EQ(shell.window("main"), nullptr);
}

TEST_F(HandlersTest, MenuItems) {
  struct Case {
    const char* id;
    std::vector<std::string> emitted;
    std::vector<std::string> opened;
  };
  // Ids match exactly: a different letter case, an empty id, or the close-window id that the close
  // veto emits all do nothing here.
  const Case cases[] = {
      {"new-project", {"new-project"}, {}},
      {"import-audio", {"import-audio"}, {}},
      {"zoom-in", {"zoom-in"}, {}},
      {"zoom-out", {"zoom-out"}, {}},
      {"zoom-actual", {"zoom-actual"}, {}},
      {"documentation", {}, {"https://site.example/help"}},
      {"send-feedback", {}, {"https://site.example/contact"}},
      {"close-window", {}, {}},  // not an item of ours
      {"New-Project", {}, {}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // A fresh shell per row keeps the emitted events and opened URLs of earlier rows out of the
    // comparison.
    FakeShell fresh;
    App fresh_app(fresh, runtime, crash);
    // The base URL here has no trailing slash; the help links are still expected as the base plus
    // "/help" or "/contact".
    HandlerDeps deps{[] { return false; }, {}, "https://site.example"};
    on_menu_event(fresh_app, deps, c.id);
    std::vector<std::string> emitted;
    for (const auto& e : fresh.emitted("menu-action")) emitted.push_back(e.payload.get<std::string>());
    EXPECT_EQ(emitted, c.emitted);
    EXPECT_EQ(fresh.opened_urls(), c.opened);
  }
}

TEST_F(HandlersTest, ToggleFullscreen) {
  hooks.on_menu_event("toggle-fullscreen");
  EXPECT_TRUE(main->fullscreen());
  hooks.on_menu_event("toggle-fullscreen");
  EXPECT_FALSE(main->fullscreen());
  // A failed fullscreen read is taken as not fullscreen, so the toggle goes to fullscreen.
  main->fail("is_fullscreen", "unknown");
  hooks.on_menu_event("toggle-fullscreen");
  EXPECT_TRUE(main->fullscreen());  // unreadable state: go fullscreen

  shell.remove_window("main");
  hooks.on_menu_event("toggle-fullscreen");  // no main window: nothing, no crash
  hooks.on_menu_event("zoom-in");            // events still go out
  // Only zoom-in appears, because none of the toggles emitted anything.
  EXPECT_EQ(payloads("menu-action"), (std::vector<std::string>{"zoom-in"}));
}

TEST_F(HandlersTest, TrayMenu) {
  hooks.on_tray_menu_event("show-hide");  // visible: hide
  // show-hide asks for visibility first; a visible window is hidden.
  EXPECT_EQ(main->calls(), (Calls{"is_visible", "hide"}));
  main->clear_calls();
  main->set_minimized(true);
  hooks.on_tray_menu_event("show-hide");  // hidden: show and focus, not un-minimise
  EXPECT_EQ(main->calls(), (Calls{"is_visible", "show", "set_focus"}));
  EXPECT_TRUE(main->minimized());
  main->clear_calls();
  main->fail("is_visible", "unknown");
  hooks.on_tray_menu_event("show-hide");
  // Unreadable visibility counts as hidden, so the window is shown and focused.
  EXPECT_EQ(main->calls(), (Calls{"is_visible", "show", "set_focus"}));

  recording = true;
  hooks.on_tray_menu_event("tray-quit");
  // Quit exits with code 0 even while recording and emits nothing, because it does not pass
  // through the close veto.
  EXPECT_EQ(shell.exit_codes(), (std::vector<int>{0}));
  EXPECT_TRUE(shell.emitted().empty());  // no close veto on quit
  hooks.on_exit();
  EXPECT_EQ(preserved, (std::vector<std::string>{"app exit"}));

  hooks.on_tray_menu_event("other");
  // An unknown tray item id leaves the exit codes as they were.
  EXPECT_EQ(shell.exit_codes().size(), 1u);
}

TEST_F(HandlersTest, TrayIconOnlyALeftReleaseShowsTheWindow) {
  using E = TrayIconEvent;
  struct Case {
    const char* name;
    E event;
    bool shows;
  };
  // The third field is whether the button was released; only a Click with the Left button released
  // runs show, unminimize and set_focus.
  const Case cases[] = {
      {"left up", {E::Kind::Click, E::Button::Left, true}, true},
      {"left down", {E::Kind::Click, E::Button::Left, false}, false},
      {"right up", {E::Kind::Click, E::Button::Right, true}, false},
      {"middle up", {E::Kind::Click, E::Button::Middle, true}, false},
      {"double click", {E::Kind::DoubleClick, E::Button::Left, true}, false},
      {"enter", {E::Kind::Enter, E::Button::None, false}, false},
      {"move", {E::Kind::Move, E::Button::None, false}, false},
      {"leave", {E::Kind::Leave, E::Button::None, false}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    main->clear_calls();
    hooks.on_tray_icon_event(c.event);
    EXPECT_EQ(main->calls(), (c.shows ? Calls{"show", "unminimize", "set_focus"} : Calls{}));
  }
}

TEST_F(HandlersTest, SecondInstanceForwardsTheFirstLinkOnly) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::vector<std::string> forwarded;
  };
  const Case cases[] = {
      {"program path only", {"/usr/bin/quorvel"}, {}},
      {"no link", {"/usr/bin/quorvel", "--flag", "https://x"}, {}},
      {"one link", {"/usr/bin/quorvel", "quorvel://auth?code=c&state=s"}, {"quorvel://auth?code=c&state=s"}},
      {"two links: the first", {"q", "quorvel://one", "quorvel://two"}, {"quorvel://one"}},
      {"capital scheme", {"q", "QUORVEL://auth", "Quorvel://auth"}, {}},
      {"prefix inside", {"q", "xquorvel://auth"}, {}},
      {"scheme alone", {"q", "quorvel://"}, {"quorvel://"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeShell fresh;
    auto window = fresh.add_window("main");
    App fresh_app(fresh, runtime, crash);
    on_second_instance(fresh_app, c.argv);
    std::vector<std::string> forwarded;
    for (const auto& e : fresh.emitted("deep-link-received"))
      forwarded.push_back(e.payload.get<std::string>());
    EXPECT_EQ(forwarded, c.forwarded);
    EXPECT_EQ(window->calls(), (Calls{"show", "unminimize", "set_focus"}));
  }
}

TEST_F(HandlersTest, ShowMainWindowRunsEveryStepDespiteFailures) {
  // Failures of show and unminimize do not stop the later steps; set_focus is still called.
  main->fail("show", "x");
  main->fail("unminimize", "y");
  hooks.on_second_instance({"q"}, "/tmp");
  EXPECT_EQ(main->calls(), (Calls{"show", "unminimize", "set_focus"}));
  shell.remove_window("main");
  // With no main window left, the deep link is still emitted.
  hooks.on_second_instance({"q", "quorvel://still-sent"}, "/tmp");
  EXPECT_EQ(payloads("deep-link-received"), (std::vector<std::string>{"quorvel://still-sent"}));
}

TEST_F(HandlersTest, ExitWithNothingLiveStillAsksToPreserve) {
  // The recovery module decides whether anything is live; the handler always asks.
  hooks.on_exit();
  EXPECT_EQ(preserved, (std::vector<std::string>{"app exit"}));
}

}  // namespace
}  // namespace quorvel::testing
