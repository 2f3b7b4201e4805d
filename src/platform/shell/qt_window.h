// Native windows of the shell. ShellWindow is a top-level window holding one
// web view; its close request goes through the close veto first. MainPage is
// the main window's page: it keeps the window on the application's origin
// (outside links go to the opener) and refuses new windows. QtWindow adapts a
// ShellWindow to the core's Window (callable from any thread).
#pragma once

#include <QCloseEvent>
#include <QMainWindow>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <memory>
#include <string>

#include "platform/shell.h"
#include "platform/shell/window_state.h"

namespace quorvel::shell {

class MainPage : public QWebEnginePage {
  Q_OBJECT
 public:
  // `is_own_document`: whether a URL is one of the bundle's HTML documents,
  // the only navigations admitted.
  MainPage(QWebEngineProfile* profile, std::function<bool(const QUrl&)> is_own_document,
           std::function<void(const QUrl&)> open_outside, QObject* parent = nullptr);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }  // new windows are refused

 private:
  void return_to_last_document();

  std::function<bool(const QUrl&)> is_own_document_;
  std::function<void(const QUrl&)> open_outside_;
  QUrl last_document_;  // the last admitted main-frame document
};

class ShellWindow : public QMainWindow {
  Q_OBJECT
 public:
  ShellWindow(std::string label, QWidget* parent = nullptr);
  const std::string& label() const { return label_; }
  QWebEngineView* view() const { return view_; }

  // Asked on every close request; false keeps the window open.
  std::function<bool(const std::string& label)> close_veto;
  // Called once the close went through (before the window is destroyed).
  std::function<void(ShellWindow&)> on_closed;

  WindowState current_state() const;
  void apply_state(const WindowState& state, std::uint32_t flags);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::string label_;
  QWebEngineView* view_;
  bool closed_ = false;
};

class QtWindow final : public Window {
 public:
  explicit QtWindow(ShellWindow* window) : window_(window), label_(window->label()) {}
  std::string label() const override { return label_; }
  Status<> show() override;
  Status<> hide() override;
  Status<> unminimize() override;
  Status<> set_focus() override;
  Result<bool> is_visible() override;
  Result<bool> is_fullscreen() override;
  Status<> set_fullscreen(bool fullscreen) override;
  Status<> close() override;

 private:
  Status<> act(const std::function<void(ShellWindow&)>& action);
  Result<bool> ask(const std::function<bool(ShellWindow&)>& question);
  QPointer<ShellWindow> window_;
  std::string label_;
};

}  // namespace quorvel::shell
