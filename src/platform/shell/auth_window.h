// The sign-in window "oauth": a separate off-the-record profile without bridge,
// events or channels, showing the identity provider's page. A navigation to a
// "quorvel:" URL (a redirect or a link) is stopped, handed to the page as
// "deep-link-received" through `forward`, and the window closes. At most one
// exists; it closes with the main window. UI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWebEnginePage>
#include <functional>
#include <string>

#include "base/result.h"

class QWebEngineProfile;

namespace quorvel::shell {

class ShellWindow;

inline constexpr const char* kAuthUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 "
    "Safari/537.36";

class AuthPage : public QWebEnginePage {
  Q_OBJECT
 public:
  AuthPage(QWebEngineProfile* profile, std::function<bool(const QUrl&)> hook, QObject* parent)
      : QWebEnginePage(profile, parent), hook_(std::move(hook)) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) override {
    return !is_main_frame || hook_(url);
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

 private:
  std::function<bool(const QUrl&)> hook_;
};

class AuthWindows : public QObject {
  Q_OBJECT
 public:
  // `forward` sends the caught link to the page.
  AuthWindows(std::function<void(const std::string& url)> forward, QObject* parent = nullptr);
  ~AuthWindows() override;

  // Closes an open sign-in window, then opens one on `url`.
  // "Invalid OAuth URL: {}" / "Failed to open auth window: {}".
  Status<> open(const std::string& url);
  void close();
  ShellWindow* window() const { return window_; }

 private:
  bool on_navigation(const QUrl& url);
  QWebEngineProfile* profile();

  std::function<void(const std::string&)> forward_;
  QWebEngineProfile* profile_ = nullptr;
  QPointer<ShellWindow> window_;
};

}  // namespace quorvel::shell
