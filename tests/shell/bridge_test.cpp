// The Qt shell with a real web view (offscreen): per-call channels deliver in
// order and die with their document; the close veto keeps the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>
#include <cstdlib>
#include <functional>
#include <vector>

#include "audio/engine_handle.h"
#include "audio/recordings_dir.h"
#include "commands/dispatcher.h"
#include "commands/registry.h"
#include "context/app_context.h"
#include "platform/app.h"
#include "platform/audio/backend_selection.h"
#include "platform/crash_reporter.h"
#include "platform/runtime.h"
#include "platform/shell/app_scheme.h"
#include "platform/shell/qt_shell.h"
#include "platform/shell/qt_window.h"
#include "platform/shell/shell_rules.h"
#include "quorvel_web_assets.h"
#include "support/command_rows.h"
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
    static const context::AppContext context =
        context::build_app_context(quorvel::assets::quorvel_web_assets());
    shell_ = std::make_unique<QtShell>(shell_config_from_context(context),
                                       std::vector<std::string>{"bridge_test"});
    core_ = std::make_unique<App>(*shell_, runtime_, crash_);
    // The recording commands drive an engine over the recordings folder in
    // the test's APPDATA and the environment's capture backend.
    audio::EngineDeps engine_deps;
    engine_deps.storage_dir = audio::recordings_dir();
    engine_deps.backend = audio::audio_backend_from_environment(std::make_shared<audio::SystemClock>());
    auto engine = std::make_shared<audio::DeferredEngine>(std::move(engine_deps));
    commands::AreaDeps areas;
    areas.recording.engine = [engine] { return engine->handle(); };
    rows_ = commands::page_commands(std::move(areas));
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
    dispatcher_ = std::make_unique<commands::Dispatcher>(*core_, std::move(rows_));
    hooks_.dispatcher = dispatcher_.get();
    return shell_->run(hooks_);
  }

  testing::TempDir dir_;
  std::unique_ptr<QApplication> app_;
  Runtime runtime_{2, 1};
  NullCrashReporter crash_;
  std::unique_ptr<QtShell> shell_;
  std::unique_ptr<App> core_;
  std::vector<commands::Command> rows_;  // what the dispatcher serves once run() starts
  std::unique_ptr<commands::Dispatcher> dispatcher_;
  ShellHooks hooks_;
};

// Any number of raw replies may wait; only the byte cap refuses one, and a
// single reply larger than the cap still goes through when nothing waits.
TEST(RawReplyStore, KeepsEveryReplyUntilTheByteCap) {
  const QString prefix = QString::fromStdString(scheme_names().app_origin()) + "/.shell-raw/";
  RawReplyStore store(/*byte_cap=*/1000);
  std::vector<QString> tokens;
  for (int i = 0; i < 100; ++i) {
    auto url = store.put(QByteArray(5, static_cast<char>(i)));
    ASSERT_TRUE(url.ok()) << i;
    ASSERT_TRUE(url->startsWith(prefix));
    tokens.push_back(url->mid(prefix.size()));
  }
  EXPECT_EQ(store.pending_bytes(), 500);
  for (int i = 0; i < 100; ++i) {
    auto bytes = store.take(tokens[static_cast<std::size_t>(i)]);
    ASSERT_TRUE(bytes.has_value()) << i;
    EXPECT_EQ(*bytes, QByteArray(5, static_cast<char>(i)));
    EXPECT_FALSE(store.take(tokens[static_cast<std::size_t>(i)]).has_value()) << "fetched once";
  }
  EXPECT_EQ(store.pending_bytes(), 0);

  struct Step {
    const char* name;
    qsizetype size;
    bool accepted;
  };
  const Step steps[] = {
      {"alone, larger than the cap", 1500, true},
      {"anything beyond the cap", 1, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    auto url = store.put(QByteArray(s.size, 'x'));
    EXPECT_EQ(url.ok(), s.accepted);
    if (!url.ok()) {
      EXPECT_NE(url.error().find("too many unfetched raw replies"), std::string::npos) << url.error();
    }
  }
  store.clear();  // the document went
  EXPECT_EQ(store.pending_bytes(), 0);
  ASSERT_TRUE(store.put(QByteArray(600, 'a')).ok());
  ASSERT_TRUE(store.put(QByteArray(400, 'b')).ok());  // exactly at the cap
  EXPECT_FALSE(store.put(QByteArray(1, 'c')).ok());
}

TEST_F(ShellFixture, ChannelMessagesArriveInOrderAndDieWithTheirDocument) {
  std::shared_ptr<ChannelSender> kept;
  testing::replace_body(rows_, "download_speaker_models", [&kept](const commands::CommandArgs& args) {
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

// A real Ctrl+wheel input event on the web view leaves the page's zoom alone
// (the view's own zoom is off); a plain wheel after it is the barrier that
// shows the page's input was handled up to there.
TEST_F(ShellFixture, CtrlWheelDoesNotZoomThePage) {
  QString ratio;
  const int code = run([&] {
    page().runJavaScript(
        "window.__plain = 0; window.addEventListener('wheel', (e) => { if (!e.ctrlKey) window.__plain++; });",
        [&](const QVariant&) {
          QWidget* target = shell_->main_window()->view()->focusProxy();
          ASSERT_NE(target, nullptr);
          const QPointF at(200, 200);
          auto wheel = [&](Qt::KeyboardModifiers modifiers) {
            QCoreApplication::postEvent(
                target, new QWheelEvent(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                                        modifiers, Qt::NoScrollPhase, false));
          };
          for (int i = 0; i < 3; ++i) wheel(Qt::ControlModifier);
          wheel(Qt::NoModifier);
          poll("window.__plain > 0 ? String(window.devicePixelRatio) : ''", [&](const QString& text) {
            ratio = text;
            QCoreApplication::exit(0);
          });
        });
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ratio.toStdString(), "1") << "the page was zoomed";
}

}  // namespace
}  // namespace quorvel::shell
