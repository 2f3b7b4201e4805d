// Builds the application menu (a menu bar on the main window) and the tray
// icon from the core's MenuSpec and TraySpec. Custom items report their id;
// predefined items act on the window and its page themselves. UI thread.
#pragma once

#include <QIcon>
#include <functional>
#include <string_view>

#include "base/result.h"
#include "platform/shell.h"
#include "platform/shell_host.h"

class QSystemTrayIcon;

namespace quorvel::shell {

class ShellWindow;

void install_menu_bar(ShellWindow& window, const MenuSpec& menu,
                      std::function<void(std::string_view)> on_item);

// Fails when the desktop has no tray host.
Result<QSystemTrayIcon*> create_tray(QObject* owner, const QIcon& icon, const TraySpec& tray,
                                     std::function<void(std::string_view)> on_item,
                                     std::function<void(const TrayIconEvent&)> on_icon);

// The window and tray icon: the configuration's RGBA pixels, else a plain square.
QIcon app_icon(const std::vector<unsigned char>& rgba32);

}  // namespace quorvel::shell
