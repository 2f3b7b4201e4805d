#include "platform/shell/qt_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "lib/log.h"
#include "platform/shell/shell_rules.h"
#include "platform/shell/ui_thread.h"

namespace quorvel::shell {
namespace {

auto logger() { return log::logger("quorvel_lib::shell"); }

QString origin_of(const QUrl& url) {
  QString origin = url.scheme() + "://" + url.host();
  if (url.port() != -1) origin += ":" + QString::number(url.port());
  return origin;
}

}  // namespace

bool MainPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
  if (is_app_origin(origin_of(url).toStdString())) return true;
  const QString scheme = url.scheme();
  const bool outside_link = scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
  if (is_main_frame && outside_link && type == NavigationTypeLinkClicked && open_outside_) {
    open_outside_(url);  // the system's browser shows it; the window stays on the page
  }
  logger()->info("refused a navigation of the main window to {}://{}", scheme.toStdString(), url.host().toStdString());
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

Status<> QtWindow::show() { return act([](ShellWindow& w) { w.show(); }); }
Status<> QtWindow::hide() { return act([](ShellWindow& w) { w.hide(); }); }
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
Result<bool> QtWindow::is_visible() { return ask([](ShellWindow& w) { return w.isVisible(); }); }
Result<bool> QtWindow::is_fullscreen() { return ask([](ShellWindow& w) { return w.isFullScreen(); }); }
Status<> QtWindow::set_fullscreen(bool fullscreen) {
  return act([fullscreen](ShellWindow& w) {
    w.setWindowState(fullscreen ? (w.windowState() | Qt::WindowFullScreen) : (w.windowState() & ~Qt::WindowFullScreen));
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
