// The Qt shell with a real web view (offscreen): per-call channels deliver in
// order and die with their document; the close veto keeps the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWebEnginePage>

#include <cstdlib>
#include <functional>

#include "context/app_context.h"
#include "lib/app.h"
#include "lib/dispatcher.h"
#include "platform/crash_reporter.h"
#include "platform/runtime.h"
#include "platform/shell/app_scheme.h"
#include "platform/shell/qt_shell.h"
#include "platform/shell/qt_window.h"
#include "quorvel_web_assets.h"
#include "support/temp_dir.h"

namespace quorvel::shell {
namespace {

// One shell with its loop; `script` runs once the page has loaded.
class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);  // the suite runs as root
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    setenv("APPDATA", (dir_ / "appdata").c_str(), 1);
    register_url_schemes();
    static int argc = 1;
    static char name[] = "bridge_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    static const context::AppContext context = context::build_app_context(quorvel::assets::quorvel_web_assets());
    shell_ = std::make_unique<QtShell>(shell_config_from_context(context), std::vector<std::string>{"bridge_test"});
    core_ = std::make_unique<App>(*shell_, runtime_, crash_);
    dispatcher_ = std::make_unique<commands::Dispatcher>(*core_);
    hooks_.dispatcher = dispatcher_.get();
  }
  void TearDown() override {
    dispatcher_.reset();
    runtime_.shutdown();
    shell_.reset();
    app_.reset();
  }

  QWebEnginePage& page() { return *shell_->main_window()->view()->page(); }

  // Evaluates `js` until it yields a non-empty text; then calls `done` with it.
  void poll(const QString& js, std::function<void(const QString&)> done) {
    page().runJavaScript(js, [this, js, done](const QVariant& v) {
      const QString text = v.toString();
      if (!text.isEmpty()) {
        done(text);
        return;
      }
      QTimer::singleShot(20, [this, js, done] { poll(js, done); });
    });
  }

  int run(std::function<void()> on_loaded) {
    hooks_.setup = [this, on_loaded]() -> Status<> {
      QObject::connect(&page(), &QWebEnginePage::loadFinished, [on_loaded](bool) { on_loaded(); });
      return {};
    };
    QTimer::singleShot(60000, [] { QCoreApplication::exit(2); });  // a hung page fails the test
    return shell_->run(hooks_);
  }

  testing::TempDir dir_;
  std::unique_ptr<QApplication> app_;
  Runtime runtime_{2, 1};
  NullCrashReporter crash_;
  std::unique_ptr<QtShell> shell_;
  std::unique_ptr<App> core_;
  std::unique_ptr<commands::Dispatcher> dispatcher_;
  ShellHooks hooks_;
};

TEST_F(ShellFixture, ChannelMessagesArriveInOrderAndDieWithTheirDocument) {
  std::shared_ptr<ChannelSender> kept;
  dispatcher_->set_body("download_speaker_models", [&kept](const commands::CommandArgs& args) {
    const auto& channel = args.channel("onProgress");
    for (int i = 1; i <= 5; ++i) {
      Json m = Json::object();
      m["n"] = i;
      EXPECT_TRUE(channel->send(m).ok());
    }
    kept = channel;
    return commands::Outcome::ok(Json("done"));
  });
  QString result;
  bool reloaded = false;
  Status<> after_reload;
  const int code = run([&] {
    if (reloaded) {
      after_reload = kept->send(Json::object());
      QCoreApplication::exit(0);
      return;
    }
    page().runJavaScript(
        "window.__seen = []; const i = window.__SHELL_INTERNALS__;"
        "const id = i.transformCallback((m) => window.__seen.push(m.n));"
        "i.invoke('download_speaker_models', { onProgress: '__CHANNEL__:' + id })"
        ".then((v) => { window.__result = v + ':' + window.__seen.join(','); },"
        "      (e) => { window.__result = 'error:' + e; });");
    poll("window.__result || ''", [&](const QString& text) {
      result = text;
      reloaded = true;
      page().triggerAction(QWebEnginePage::Reload);
    });
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(result.toStdString(), "done:1,2,3,4,5");
  ASSERT_FALSE(after_reload.ok());
  EXPECT_EQ(after_reload.error(), "the page that created the channel has gone");
}

TEST_F(ShellFixture, CloseVetoKeepsTheMainWindowAndThenLetsItGo) {
  int asked = 0;
  bool stayed_open = false;
  hooks_.on_close_requested = [&](std::string_view label) {
    EXPECT_EQ(label, "main");
    return ++asked > 1;  // the first request is refused
  };
  bool exited = false;
  hooks_.on_exit = [&] { exited = true; };
  const int code = run([&] {
    auto window = shell_->window("main");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->close().ok());
    // Zero timers run in order: this one after the deferred close request.
    QTimer::singleShot(0, [&, window] {
      stayed_open = shell_->main_window() != nullptr && shell_->main_window()->isVisible();
      ASSERT_TRUE(window->close().ok());  // the last window closes: the loop ends
    });
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(stayed_open);
  EXPECT_TRUE(exited);
  EXPECT_EQ(shell_->window("oauth"), nullptr);
}

}  // namespace
}  // namespace quorvel::shell
