#include "platform/shell/qt_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "base/log.h"
#include "platform/shell/shell_rules.h"
#include "platform/shell/ui_thread.h"

namespace quorvel::shell {
namespace {

auto logger() { return log::logger("quorvel_lib::shell"); }

// A URL for the log without its query and fragment (they may carry tokens).
std::string where(const QUrl& url) {
  return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
      .toString()
      .toStdString();
}

}  // namespace

MainPage::MainPage(QWebEngineProfile* profile, std::function<bool(const QUrl&)> is_own_document,
                   std::function<void(const QUrl&)> open_outside, QObject* parent)
    : QWebEnginePage(profile, parent),
      is_own_document_(std::move(is_own_document)),
      open_outside_(std::move(open_outside)) {
  // Navigations that need no request (about:blank, about:srcdoc) commit
  // without asking acceptNavigationRequest; one that lands the main frame
  // outside the bundle's documents is undone here.
  connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
    if (url.isEmpty()) return;
    if (is_own_document_ && is_own_document_(url)) {
      last_document_ = url;  // also the page's own route changes
      return;
    }
    logger()->info("refused a navigation of the main window to {}", where(url));
    return_to_last_document();
  });
}

void MainPage::return_to_last_document() {
  if (last_document_.isEmpty()) return;
  QTimer::singleShot(0, this, [this] { load(last_document_); });
}

bool MainPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
  if (is_own_document_ && is_own_document_(url)) return true;
  const QString scheme = url.scheme();
  const bool outside_link = scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
  if (is_main_frame && outside_link && type == NavigationTypeLinkClicked && open_outside_) {
    open_outside_(url);  // the system's browser shows it; the window stays on the page
  }
  logger()->info("refused a navigation of the main window to {}", where(url));
  return false;
}

ShellWindow::ShellWindow(std::string label, QWidget* parent)
    : QMainWindow(parent), label_(std::move(label)), view_(new QWebEngineView(this)) {
  setCentralWidget(view_);
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void ShellWindow::closeEvent(QCloseEvent* event) {
  if (close_veto && !close_veto(label_)) {
    event->ignore();
    return;
  }
  event->accept();
  if (!closed_) {
    closed_ = true;
    if (on_closed) on_closed(*this);
  }
}

WindowState ShellWindow::current_state() const {
  WindowState s;
  const QRect normal = (isMaximized() || isFullScreen()) ? normalGeometry() : geometry();
  const QPoint pos = (isMaximized() || isFullScreen()) ? normal.topLeft() : this->pos();
  s.width = normal.width();
  s.height = normal.height();
  s.x = pos.x();
  s.y = pos.y();
  s.prev_x = pos.x();
  s.prev_y = pos.y();
  s.maximized = isMaximized();
  s.visible = isVisible();
  s.decorated = !(windowFlags() & Qt::FramelessWindowHint);
  s.fullscreen = isFullScreen();
  return s;
}

void ShellWindow::apply_state(const WindowState& s, std::uint32_t flags) {
  if ((flags & kStateSize) != 0) {
    resize(std::max(s.width, minimumWidth()), std::max(s.height, minimumHeight()));
  }
  if ((flags & kStatePosition) != 0) {
    // Only where some screen still shows the window's top-left corner.
    for (QScreen* screen : QGuiApplication::screens()) {
      if (screen->availableGeometry().contains(QPoint(s.x, s.y))) {
        move(s.x, s.y);
        break;
      }
    }
  }
  if ((flags & kStateDecorations) != 0) setWindowFlag(Qt::FramelessWindowHint, !s.decorated);
  if ((flags & kStateMaximized) != 0 && s.maximized) setWindowState(windowState() | Qt::WindowMaximized);
  if ((flags & kStateFullscreen) != 0 && s.fullscreen) setWindowState(windowState() | Qt::WindowFullScreen);
}

// On the UI thread the action runs now; from another thread it is queued and
// reported done, so a task never waits for the UI thread (which may itself be
// waiting on a lock that the task holds).
Status<> QtWindow::act(const std::function<void(ShellWindow&)>& action) {
  if (on_ui_thread()) {
    if (!window_) return Err(std::string("the window no longer exists"));
    action(*window_);
    return {};
  }
  QPointer<ShellWindow> target = window_;
  if (!target) return Err(std::string("the window no longer exists"));
  post_to_ui([target, action] {
    if (target) action(*target);
  });
  return {};
}

Result<bool> QtWindow::ask(const std::function<bool(ShellWindow&)>& question) {
  return call_on_ui([&]() -> Result<bool> {
    if (!window_) return Err(std::string("the window no longer exists"));
    return question(*window_);
  });
}

Status<> QtWindow::show() {
  return act([](ShellWindow& w) { w.show(); });
}
Status<> QtWindow::hide() {
  return act([](ShellWindow& w) { w.hide(); });
}
Status<> QtWindow::unminimize() {
  return act([](ShellWindow& w) {
    if (w.isMinimized()) w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
  });
}
Status<> QtWindow::set_focus() {
  return act([](ShellWindow& w) {
    w.raise();
    w.activateWindow();
    w.view()->setFocus();
  });
}
Result<bool> QtWindow::is_visible() {
  return ask([](ShellWindow& w) { return w.isVisible(); });
}
Result<bool> QtWindow::is_fullscreen() {
  return ask([](ShellWindow& w) { return w.isFullScreen(); });
}
Status<> QtWindow::set_fullscreen(bool fullscreen) {
  return act([fullscreen](ShellWindow& w) {
    w.setWindowState(fullscreen ? (w.windowState() | Qt::WindowFullScreen)
                                : (w.windowState() & ~Qt::WindowFullScreen));
  });
}
Status<> QtWindow::close() {
  // Deferred: the close request (and its veto) runs after the caller returns.
  return act([](ShellWindow& w) {
    QPointer<ShellWindow> target(&w);
    QTimer::singleShot(0, &w, [target] {
      if (target) target->close();
    });
  });
}

}  // namespace quorvel::shell
