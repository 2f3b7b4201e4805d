/*
 * Owns the sign-in window and the off-the-record profile it uses. open closes any earlier window,
 * checks the URL, builds a ShellWindow whose AuthPage sends each main-frame navigation to
 * on_navigation, and loads the URL. on_navigation lets ordinary schemes through, but a deep-link
 * URL is stopped, forwarded as text, and its window closed on a later event-loop turn.
 */
#include "platform/shell/auth_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWebEngineProfile>

#include "base/log.h"
#include "platform/shell/app_scheme.h"
#include "platform/shell/qt_window.h"
#include "platform/shell/shell_rules.h"

namespace quorvel::shell {
namespace {
auto logger() { return log::logger("quorvel_lib::commands::auth"); }
}  // namespace

AuthWindows::AuthWindows(std::function<void(const std::string&)> forward, QObject* parent)
    : QObject(parent), forward_(std::move(forward)) {}

QWebEngineProfile* AuthWindows::profile() {
  // Made on first use, so a start that only forwards to the running instance
  // never starts the web engine.
  if (profile_ == nullptr) {
    // Each deep-link scheme gets a refusing handler, so a request on it that gets past the
    // navigation hook is still answered with a refusal.
    profile_ = new QWebEngineProfile(this);  // no storage name: off the record
    profile_->setHttpUserAgent(kAuthUserAgent);
    for (const auto& scheme : scheme_names().deep_link_schemes) {
      profile_->installUrlSchemeHandler(QByteArray::fromStdString(scheme),
                                        new RefusingSchemeHandler(profile_));
    }
  }
  return profile_;
}

AuthWindows::~AuthWindows() {
  // window_ is a QPointer, so a window already deleted on close (WA_DeleteOnClose) reads as null
  // and is skipped.
  if (window_) delete window_.data();
}

Status<> AuthWindows::open(const std::string& url_text) {
  close();
  const QUrl url(QString::fromStdString(url_text), QUrl::StrictMode);
  // Besides malformed text, this refuses a URL with no scheme, such as "example.com/login", which
  // parses as a relative path.
  if (!url.isValid() || url.scheme().isEmpty() || url.isRelative()) {
    const std::string reason =
        url.isValid() ? "relative URL without a base" : url.errorString().toStdString();
    return Err("Invalid OAuth URL: " + reason);
  }
  logger()->info("[Auth] Opening in-app OAuth window ({})",
                 url.host().isEmpty() ? "?" : url.host().toStdString());

  auto* window = new ShellWindow("oauth");
  window->setAttribute(Qt::WA_DeleteOnClose, true);
  auto* page = new AuthPage(
      profile(), [this](const QUrl& u) { return on_navigation(u); }, window->view());
  window->view()->setPage(page);
  window->setWindowTitle("Sign in");
  window->setMinimumSize(360, 560);
  window->resize(480, 720);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Centres the 480 by 720 starting size in the primary screen's available area; with no primary
    // screen the window keeps its default position.
    window->move(area.x() + (area.width() - 480) / 2, area.y() + (area.height() - 720) / 2);
  }
  window_ = window;
  window->view()->load(url);
  window->show();
  window->activateWindow();
  window->view()->setFocus();
  return {};
}

void AuthWindows::close() {
  if (window_) window_->close();
}

bool AuthWindows::on_navigation(const QUrl& url) {
  logger()->info("[Auth] auth-window navigation: {}://{}", url.scheme().toStdString(),
                 url.host().toStdString());
  if (!scheme_names().is_deep_link_scheme(url.scheme().toStdString())) {
    return true;
  }
  logger()->info("[Auth] Intercepted redirect, forwarding to main window");
  if (forward_) forward_(url.toString(QUrl::FullyEncoded).toStdString());
  QPointer<ShellWindow> target = window_;
  // Closing is deferred because the page is still inside acceptNavigationRequest; the QPointer
  // copy skips a window that was closed or replaced meanwhile.
  QTimer::singleShot(0, this, [target] {
    if (target) target->close();
  });
  return false;
}

}  // namespace quorvel::shell
