/*
 * Runs the desktop application over Qt WebEngine. run() settles the single-instance role, builds
 * the main window (profile, scheme handlers, injected bridge script, web channel), runs the setup
 * hook, loads the app origin and enters the event loop. Methods that callers may use from other
 * threads move their work to the UI thread through call_on_ui or post_to_ui. Hooks are reachable
 * only while run() is active. Window geometry is saved when the main window closes, before a
 * restart and when the application is about to quit.
 */
#include "platform/shell/qt_shell.h"

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <cstdio>
#include <cstdlib>

#include "base/log.h"
#include "platform/shell/auth_window.h"
#include "platform/shell/bridge.h"
#include "platform/shell/deep_link_registration.h"
#include "platform/shell/opener.h"
#include "platform/shell/qt_window.h"
#include "platform/shell/shell_rules.h"
#include "platform/shell/single_instance.h"
#include "platform/shell/tray_menu.h"
#include "platform/shell/ui_thread.h"
#include "platform/shell/updater.h"
#include "platform/shell/window_state.h"

// The shell's resources live in a static library: register them explicitly.
static void init_shell_resources() { Q_INIT_RESOURCE(shell); }

namespace quorvel::shell {
namespace {

auto logger() { return log::logger("quorvel_lib::shell"); }

// Returns an empty string when the resource cannot be opened; bridge_script treats that as a
// missing script and logs it.
QString read_resource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

QWebEngineScript bridge_script() {
  QWebEngineScript script;
  script.setName("quorvel-bridge");
  // Injected at document creation, into the main world of the top frame only, so the bridge exists
  // before any page script runs.
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  init_shell_resources();
  const QString channel = read_resource(":/qtwebchannel/qwebchannel.js");
  const QString bridge = read_resource(":/quorvel-shell/bridge.js");
  if (channel.isEmpty() || bridge.isEmpty()) logger()->error("the page bridge's scripts are missing");
  // One closure around both: the channel client and the transport stay out of
  // reach of page scripts, so no page code can start a second client on the
  // transport (which would take the bridge's messages).
  script.setSourceCode("(function () {\n" + channel + "\n" + bridge + "\n})();\n");
  return script;
}

// Tries APPDATA, then XDG_DATA_HOME, then HOME; the last two count only when they are absolute.
// With HOME=/home/u and identifier app.x the result is /home/u/.local/share/app.x. When none is
// usable the path is empty.
std::filesystem::path data_dir_for(const std::string& identifier) {
  // %APPDATA% when set (as on Windows), else the XDG data home.
  if (const char* appdata = std::getenv("APPDATA"); appdata != nullptr && *appdata != '\0') {
    return std::filesystem::path(appdata) / identifier;
  }
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    return std::filesystem::path(xdg) / identifier;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    return std::filesystem::path(home) / ".local/share" / identifier;
  }
  return {};
}

}  // namespace

QtShell::QtShell(ShellConfig config, std::vector<std::string> argv)
    : config_(std::move(config)), argv_(std::move(argv)) {
  updater_ = std::make_unique<Updater>(config_, this);
  // The sign-in windows report URLs as deep-link-received events; a failed emit is ignored.
  auth_ = std::make_unique<AuthWindows>(
      [this](const std::string& url) { (void)emit("deep-link-received", Json(url)); }, this);
}

QtShell::~QtShell() {
  // The sign-in windows go before the main window, and main_ is deleted only if it still exists.
  auth_.reset();
  if (main_) delete main_.data();
}

ShellWindow* QtShell::main_window() const { return main_.data(); }

std::shared_ptr<Window> QtShell::window(std::string_view label) {
  return call_on_ui([&]() -> std::shared_ptr<Window> {
    // Each call makes a new QtWindow wrapper. Only the main label and "oauth" resolve, each only
    // while its window exists.
    if (label == config_.main_window.label && main_) return std::make_shared<QtWindow>(main_.data());
    if (label == "oauth" && auth_ && auth_->window()) return std::make_shared<QtWindow>(auth_->window());
    return nullptr;
  });
}

Status<> QtShell::emit(std::string_view event, const Json& payload) {
  std::string text;
  // Serializing on the calling thread lets a bad payload fail at once instead of on the UI thread.
  try {
    text = payload.dump();
  } catch (const std::exception& e) {
    return Err(std::string("the event payload cannot be serialized: ") + e.what());
  }
  // The bridge is checked again on the UI thread because the window can be gone before the posted
  // call runs. Success means the event was posted, not that it was delivered.
  QPointer<Bridge> bridge = bridge_;
  if (!bridge) return Err(std::string("the main window does not exist"));
  post_to_ui([bridge, name = QString::fromUtf8(event.data(), static_cast<qsizetype>(event.size())),
              payload = QString::fromStdString(text)] {
    if (bridge) bridge->emit_event(name, payload);
  });
  return {};
}

Status<> QtShell::set_app_menu(const MenuSpec& menu) {
  return call_on_ui([&]() -> Status<> {
    if (!main_) return Err(std::string("the main window does not exist"));
    // Menu clicks reach the hook only while run() has set hooks_.
    install_menu_bar(*main_, menu, [this](std::string_view id) {
      if (hooks_ && hooks_->on_menu_event) hooks_->on_menu_event(id);
    });
    return {};
  });
}

Status<> QtShell::set_tray(const TraySpec& tray) {
  return call_on_ui([&]() -> Status<> {
    // The old tray is deleted before the new one is built, so a failed creation leaves no tray at
    // all.
    if (tray_ != nullptr) {
      delete tray_;
      tray_ = nullptr;
    }
    auto created = create_tray(
        this, app_icon(config_.default_icon_rgba), tray,
        [this](std::string_view id) {
          if (hooks_ && hooks_->on_tray_menu_event) hooks_->on_tray_menu_event(id);
        },
        [this](const TrayIconEvent& e) {
          if (hooks_ && hooks_->on_tray_icon_event) hooks_->on_tray_icon_event(e);
        });
    if (!created) return Err(created.error());
    tray_ = *created;
    return {};
  });
}

Status<> QtShell::register_deep_link_schemes(const std::vector<std::string>& schemes) {
  std::error_code ec;
  // Resolves the running executable through the Linux /proc link; if that fails, nothing is
  // registered.
  const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) return Err("cannot resolve the executable: " + ec.message());
  return shell::register_deep_link_schemes(current_deep_link_target(exe), schemes);
}

Status<> QtShell::open_url(const std::string& url) {
  return call_on_ui([&]() -> Status<> {
    if (!opener_allows(url)) return Err("Not allowed to open url " + url);
    return open_with_system(QString::fromStdString(url));
  });
}

Status<> QtShell::reveal_path(const std::filesystem::path& path) {
  return call_on_ui([&]() -> Status<> { return reveal_in_file_manager(path); });
}

// An empty path from data_dir_for becomes nullopt. create_main_window then skips webview storage
// and saved state, and save_window_state does nothing.
std::optional<std::filesystem::path> QtShell::app_data_dir() {
  auto dir = data_dir_for(config_.identifier);
  if (dir.empty()) return std::nullopt;
  return dir;
}

void QtShell::exit(int code) {
  post_to_ui([code] { QCoreApplication::exit(code); });
}

void QtShell::restart() {
  // The order matters. State is saved first. Stopping single-instance lets the new process become
  // the first instance instead of forwarding to this one. The executable is started with the
  // original arguments minus argv[0], and then this process quits. If the executable cannot be
  // resolved, the process still quits with no successor.
  post_to_ui([this] {
    save_window_state();
    if (single_instance_) single_instance_->stop();  // the new process becomes the first instance
    QStringList args;
    for (std::size_t i = 1; i < argv_.size(); ++i) args << QString::fromStdString(argv_[i]);
    std::error_code ec;
    const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (!ec) QProcess::startDetached(QString::fromStdString(exe.string()), args);
    QCoreApplication::exit(0);
  });
}

Status<> QtShell::open_auth_window(const std::string& url) {
  return call_on_ui([&]() -> Status<> { return auth_->open(url); });
}

void QtShell::close_auth_window() {
  call_on_ui([&] { auth_->close(); });
}

void QtShell::create_main_window() {
  const WindowConfig& wc = config_.main_window;
  auto dir = app_data_dir();
  // Storage and cache go under the data folder when there is one.
  profile_ = new QWebEngineProfile("main", this);
  if (dir) {
    profile_->setPersistentStoragePath(QString::fromStdString((*dir / "webview").string()));
    profile_->setCachePath(QString::fromStdString((*dir / "webview-cache").string()));
  }
  const SchemeNames& names = scheme_names();
  // The app scheme is served from config_.serve. Deep-link schemes get a refusing handler, so such
  // URLs never load inside the view.
  profile_->installUrlSchemeHandler(QByteArray::fromStdString(names.app_scheme),
                                    new AppSchemeHandler(config_.serve, raw_, profile_));
  for (const auto& scheme : names.deep_link_schemes) {
    profile_->installUrlSchemeHandler(QByteArray::fromStdString(scheme), new RefusingSchemeHandler(profile_));
  }

  auto* window = new ShellWindow(wc.label);
  main_ = window;
  auto* page = new MainPage(
      profile_, [this](const QUrl& url) { return is_bundle_document_url(config_, url); },
      [](const QUrl& url) { (void)open_with_system(url.toString(QUrl::FullyEncoded)); }, window->view());
  page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  page->scripts().insert(bridge_script());
  window->view()->setPage(page);

  // The bridge needs the page, so it is made after it; its dispatcher is null if run() has not yet
  // set hooks_. It is registered as "bridge" in the main world, the same world as the injected
  // script.
  bridge_ = new Bridge(config_, *page, raw_, QString::fromStdString(wc.label), window);
  bridge_->set_dispatcher(hooks_ ? hooks_->dispatcher : nullptr);
  channel_ = new QWebChannel(page);
  channel_->registerObject("bridge", bridge_);
  page->setWebChannel(channel_, QWebEngineScript::MainWorld);

  window->setWindowTitle(QString::fromStdString(wc.title));
  window->setWindowIcon(app_icon(config_.default_icon_rgba));
  window->setMinimumSize(wc.min_width, wc.min_height);
  window->resize(wc.width, wc.height);
  // Centers on the primary screen's free area: a 1920x1080 area at 0,0 and an 800x600 window give
  // a position of 560,240. Saved state is applied afterwards, so it overrides both centering and
  // the configured size.
  if (wc.center) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      window->move(area.x() + (area.width() - wc.width) / 2, area.y() + (area.height() - wc.height) / 2);
    }
  }
  if (dir) {
    const auto states = load_window_states(*dir / kWindowStateFile);
    if (auto it = states.find(wc.label); it != states.end())
      window->apply_state(it->second, kWindowStateFlags);
  }

  // Without a hook every close is allowed; otherwise the hook's answer decides.
  window->close_veto = [this](const std::string& label) {
    return !(hooks_ && hooks_->on_close_requested) || hooks_->on_close_requested(label);
  };
  // Quitting on the last closed window is turned off, so this handler is what ends the application
  // when the main window closes.
  window->on_closed = [this](ShellWindow&) {
    save_window_state();
    if (auth_) auth_->close();  // the sign-in window goes with the main window
    // The application ends with its main window, even while it was hidden
    // (tray) and another window closed last.
    QCoreApplication::exit(0);
  };
}

void QtShell::save_window_state() {
  auto dir = app_data_dir();
  if (!main_ || !dir) return;
  const auto file = *dir / kWindowStateFile;
  // The file is read first so that entries for other labels survive; a failed save is only logged.
  auto states = load_window_states(file);
  states[main_->label()] = main_->current_state();
  if (auto s = save_window_states(file, states); !s) logger()->warn("window state not saved: {}", s.error());
}

int QtShell::run(ShellHooks& hooks) {
  hooks_ = &hooks;
  char cwd_buf[4096];
  // A working folder that cannot be read is passed on as an empty string.
  const std::string cwd = getcwd(cwd_buf, sizeof cwd_buf) != nullptr ? cwd_buf : "";

  // Forwarded means the arguments went to the running instance, so this start ends with 0. An
  // error only turns forwarding off.
  single_instance_ = std::make_unique<SingleInstance>(config_.identifier);
  auto role = single_instance_->start(argv_, cwd);
  if (role && *role == SingleInstance::Role::Forwarded) return 0;
  if (role && *role == SingleInstance::Role::Unreachable) {
    // Running anyway would put two instances over one data folder.
    std::fprintf(stderr, "another instance of %s is running but does not answer\n",
                 config_.product_name.c_str());
    return 1;
  }
  if (!role) logger()->warn("running without single-instance forwarding: {}", role.error());
  // Later starts forwarded to this instance reach the hook with their arguments and working folder
  // as standard strings.
  connect(single_instance_.get(), &SingleInstance::secondInstance, this,
          [this](const QStringList& argv, const QString& second_cwd) {
            std::vector<std::string> args;
            for (const auto& a : argv) args.push_back(a.toStdString());
            if (hooks_ && hooks_->on_second_instance)
              hooks_->on_second_instance(args, second_cwd.toStdString());
          });

  // Turned off so that a main window hidden in the tray does not end the application.
  QApplication::setQuitOnLastWindowClosed(false);
  // The main window exists before setup so that the setup hook can use it. A failing setup makes
  // run() return 1 before the event loop starts.
  create_main_window();
  if (hooks.setup) {
    if (auto s = hooks.setup(); !s) {
      std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                   s.error().c_str());
      return 1;
    }
  }
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    save_window_state();
    if (hooks_ && hooks_->on_exit) hooks_->on_exit();
  });
  main_->view()->load(QUrl(QString::fromStdString(scheme_names().app_origin()) + "/" +
                           QString::fromStdString(config_.main_window.url)));
  main_->show();
  const int code = QApplication::exec();
  // hooks_ is cleared as run() returns, so callbacks that run later find no hooks.
  hooks_ = nullptr;
  return code;
}

}  // namespace quorvel::shell
