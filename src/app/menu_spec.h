// The application menu and the tray menu as data, handed to the shell by setup
// (Shell::set_app_menu / set_tray). The ids of the application's own items are
// what the menu and tray handlers (app/handlers.h) receive.
#pragma once

#include <string_view>

#include "platform/shell.h"

namespace quorvel::menu {

inline constexpr std::string_view kNewProject = "new-project";
inline constexpr std::string_view kImportAudio = "import-audio";
inline constexpr std::string_view kZoomIn = "zoom-in";
inline constexpr std::string_view kZoomOut = "zoom-out";
inline constexpr std::string_view kZoomActual = "zoom-actual";
inline constexpr std::string_view kToggleFullscreen = "toggle-fullscreen";
inline constexpr std::string_view kDocumentation = "documentation";
inline constexpr std::string_view kSendFeedback = "send-feedback";

inline constexpr std::string_view kTrayShowHide = "show-hide";
inline constexpr std::string_view kTrayQuit = "tray-quit";
inline constexpr std::string_view kTrayTooltip = "Quorvel";

// "File", "Edit", "View", "Help"; the predefined items carry no label of ours.
MenuSpec app_menu();
// "Show / Hide Window", a separator, "Quit Quorvel"; hover text "Quorvel".
TraySpec tray_menu();

}  // namespace quorvel::menu
