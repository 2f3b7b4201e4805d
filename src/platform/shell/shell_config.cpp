#include "platform/shell/shell_config.h"

#include <algorithm>
#include <array>
#include <set>
#include <sstream>

#include "lib/build_config.h"

namespace quorvel::shell {
namespace {

// The plugin commands granted to the window "main", by plugin.
constexpr std::array<std::pair<const char*, const char*>, 15> kGranted{{
    {"app", "bundle_type identifier name register_listener remove_listener shell_version supports_multiple_windows version"},
    {"deep-link", "get_current"},
    {"event", "emit emit_to listen unlisten"},
    {"image", "from_bytes from_path new rgba size"},
    {"menu", "append create_default get insert is_checked is_enabled items new popup prepend remove remove_at "
             "set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
             "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text"},
    {"opener", "open_url reveal_item_in_dir"},
    {"path", "basename dirname extname is_absolute join normalize resolve resolve_directory"},
    {"process", "exit restart"},
    {"resources", "close"},
    {"shell", "open"},
    {"vault", "create_client destroy execute_procedure get_store_record initialize load_client remove_store_record "
              "save save_secret save_store_record"},
    {"tray", "get_by_id new remove_by_id set_icon set_icon_as_template set_icon_with_as_template set_menu "
             "set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible"},
    {"updater", "check download download_and_install install"},
    {"webview", "get_all_webviews internal_toggle_devtools webview_position webview_size"},
    {"window", "activity_name available_monitors current_monitor cursor_position get_all_windows inner_position "
               "inner_size internal_toggle_maximize is_always_on_top is_closable is_decorated is_enabled is_focused "
               "is_fullscreen is_maximizable is_maximized is_minimizable is_minimized is_resizable is_visible "
               "monitor_from_point outer_position outer_size primary_monitor scale_factor scene_identifier theme title"},
}};

const std::set<std::string, std::less<>>& granted_keys() {
  static const std::set<std::string, std::less<>> keys = [] {
    std::set<std::string, std::less<>> out;
    for (const auto& [plugin, commands] : kGranted) {
      std::istringstream words(commands);
      std::string command;
      while (words >> command) out.insert(std::string("plugin:") + plugin + "|" + command);
    }
    return out;
  }();
  return keys;
}

}  // namespace

ShellConfig local_shell_config() {
  ShellConfig c;
  const std::string backend = build::kBackendUrl;
  c.content_security_policy =
      "default-src 'self' quorvel-app:; script-src 'self'; style-src 'self' 'unsafe-inline'; "
      "font-src 'self' data:; img-src 'self' data: blob: quorvel-app:; connect-src 'self' quorvel-app: " + backend +
      "; media-src 'self' blob: quorvel-app:; worker-src 'self' blob:";
  c.plugin_allowed = [](std::string_view label, std::string_view key) {
    return label == "main" && granted_keys().count(key) > 0;
  };
  c.shell_open_pattern =
      R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+$|^x-apple\.systempreferences:com\.apple\.preference\.security\?Privacy_Microphone$|^ms-settings:privacy-microphone$)";
  c.deep_link_schemes = {"quorvel"};
  c.site_url = build::kSiteUrl;
  // The updater's endpoint and key are settings of the release build; this
  // build has none, so every check answers that no endpoint is set.
  return c;
}

}  // namespace quorvel::shell
