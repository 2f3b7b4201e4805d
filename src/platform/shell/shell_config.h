// What the Qt shell takes from the application context: identity, the window
// "main", the policy written into served documents, the plugin permission
// check and the plugin settings (shell open, updater, deep links). Built once
// before the shell; read-only afterwards. local_shell_config() holds this
// build's values until the context module's AppContext supplies them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::shell {

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";  // bundle path of the entry document
  std::string title = "Quorvel";
  int width = 1200;
  int height = 800;
  int min_width = 800;
  int min_height = 600;
  bool center = true;
};

struct ShellConfig {
  std::string product_name = "Quorvel";
  std::string version = "1.1.3";
  std::string identifier = "com.ostrany.quorvel";
  WindowConfig main_window;
  // The application policy (written into every served HTML document).
  std::string content_security_policy;
  // Whether the window `label` may call the plugin command `key`
  // ("plugin:opener|open_url"). Refused when unset.
  std::function<bool(std::string_view label, std::string_view key)> plugin_allowed;
  std::string shell_open_pattern;                 // ECMAScript regex over the whole target
  std::vector<std::string> deep_link_schemes;     // {"quorvel"}
  std::vector<std::string> updater_endpoints;     // manifest URLs
  std::string updater_pubkey;                     // minisign public key file, base64 of the two lines
  std::string site_url;                           // the maker's site (help, contact)
  // 32x32 RGBA, rows top to bottom (tray and window icon); empty: a plain square.
  std::vector<unsigned char> default_icon_rgba;
};

// This build's values (policy, permission table, plugin settings).
ShellConfig local_shell_config();

}  // namespace quorvel::shell
