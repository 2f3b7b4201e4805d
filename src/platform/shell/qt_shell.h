// The Qt WebEngine implementation of the core's ShellHost: the main window
// and its page on the application scheme, the bridge, events and channels,
// menus, tray, single instance, deep links, window state, opener, process
// control, the updater and the sign-in window. Construct after the
// QApplication exists (and after register_url_schemes()); run() on the UI
// thread. The Shell methods may be called from any thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/shell/app_scheme.h"
#include "platform/shell/shell_config.h"
#include "platform/shell_host.h"

class QSystemTrayIcon;
class QWebEngineProfile;
class QWebChannel;

namespace quorvel::shell {

class AuthWindows;
class Bridge;
class ShellWindow;
class SingleInstance;
class Updater;

class QtShell final : public QObject, public ShellHost {
  Q_OBJECT
 public:
  QtShell(ShellConfig config, std::vector<std::string> argv);
  ~QtShell() override;

  // Shell
  std::shared_ptr<Window> window(std::string_view label) override;
  Status<> emit(std::string_view event, const Json& payload) override;
  Status<> set_app_menu(const MenuSpec& menu) override;
  Status<> set_tray(const TraySpec& tray) override;
  Status<> register_deep_link_schemes(const std::vector<std::string>& schemes) override;
  Status<> open_url(const std::string& url) override;
  Status<> reveal_path(const std::filesystem::path& path) override;
  std::optional<std::filesystem::path> app_data_dir() override;
  void exit(int code) override;
  void restart() override;
  Status<> open_auth_window(const std::string& url) override;
  void close_auth_window() override;

  // ShellHost
  int run(ShellHooks& hooks) override;

  const ShellConfig& config() const { return config_; }
  Updater& updater() { return *updater_; }
  ShellWindow* main_window() const;

 private:
  void create_main_window();
  void save_window_state();

  ShellConfig config_;
  std::vector<std::string> argv_;
  ShellHooks* hooks_ = nullptr;
  RawReplyStore raw_;
  QWebEngineProfile* profile_ = nullptr;
  QPointer<ShellWindow> main_;
  QPointer<Bridge> bridge_;
  QWebChannel* channel_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  std::unique_ptr<SingleInstance> single_instance_;
  std::unique_ptr<Updater> updater_;
  std::unique_ptr<AuthWindows> auth_;
  bool state_saved_ = false;
};

}  // namespace quorvel::shell
