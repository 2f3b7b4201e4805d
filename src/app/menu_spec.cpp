/*
 * Builds both menus as fresh values on each call. Custom items carry an id from menu_spec.h that
 * the handlers match, while predefined items and separators leave id, label and accelerator empty
 * for the shell to fill in.
 */
#include "app/menu_spec.h"

#include <string>

namespace quorvel::menu {
namespace {

// The accelerator defaults to empty, as for "Import Audio" and the Help items.
MenuItem custom(std::string_view id, std::string label, std::string accelerator = {}) {
  return {MenuItem::Kind::Custom, std::string(id), std::move(label), std::move(accelerator)};
}
MenuItem predefined(MenuItem::Kind kind) { return {kind, {}, {}, {}}; }
MenuItem separator() { return predefined(MenuItem::Kind::Separator); }

}  // namespace

MenuSpec app_menu() {
  using K = MenuItem::Kind;
  MenuSpec spec;
  spec.submenus = {
      {"File",
       {custom(kNewProject, "New Project", "CmdOrCtrl+N"), custom(kImportAudio, "Import Audio"), separator(),
        predefined(K::CloseWindow)}},
      {"Edit",
       {predefined(K::Undo), predefined(K::Redo), separator(), predefined(K::Cut), predefined(K::Copy),
        predefined(K::Paste), predefined(K::SelectAll)}},
      {"View",
       {custom(kZoomIn, "Zoom In", "CmdOrCtrl+="), custom(kZoomOut, "Zoom Out", "CmdOrCtrl+-"),
        custom(kZoomActual, "Actual Size", "CmdOrCtrl+0"), separator(),
        custom(kToggleFullscreen, "Toggle Fullscreen", "F11")}},
      {"Help", {custom(kDocumentation, "Documentation"), custom(kSendFeedback, "Send Feedback")}},
  };
  return spec;
}

TraySpec tray_menu() {
  TraySpec spec;
  spec.tooltip = std::string(kTrayTooltip);
  // The tray's custom ids, "show-hide" and "tray-quit", are the ones on_tray_menu_event tests for.
  spec.items = {custom(kTrayShowHide, "Show / Hide Window"), separator(), custom(kTrayQuit, "Quit Quorvel")};
  return spec;
}

}  // namespace quorvel::menu
