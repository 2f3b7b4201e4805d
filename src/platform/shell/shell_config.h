// What the Qt shell takes from the application context: identity, the window
// "main", the page's files (documents with their policy), the plugin permission
// check and the plugin settings (shell open, updater, deep links). Built once
// from the AppContext before the shell; read-only afterwards.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::context {
struct AppContext;
}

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

// One file of the page as the application scheme answers it.
struct ServedFile {
  std::string bytes;  // HTML documents carry their policy as a meta element
  std::string content_type;
};

struct ShellConfig {
  std::string product_name = "Quorvel";
  std::string version = "1.1.3";
  std::string identifier = "com.ostrany.quorvel";
  WindowConfig main_window;
  // Whether the window `label` may call the plugin command `key`
  // ("plugin:opener|open_url"). Refused when unset.
  std::function<bool(std::string_view label, std::string_view key)> plugin_allowed;
  std::string shell_open_pattern;  // the pattern's text (quoted by the refusal)
  // Whether shell open accepts the target; unset: shell_open_allows(pattern).
  std::function<bool(std::string_view target)> shell_open_allowed;
  std::vector<std::string> deep_link_schemes;  // {"quorvel"}
  std::vector<std::string> updater_endpoints;  // manifest URLs
  std::string updater_pubkey;                  // minisign public key file, base64 of the two lines
  std::string site_url;                        // the maker's site (help, contact)
  // The page's file for a request path (the URL's path, still percent-encoded),
  // with the bundle's fallbacks; none: not found. Any thread.
  std::function<std::optional<ServedFile>(std::string_view request_path)> serve;
  // Whether the request path (as for `serve`) is answered by one of the
  // bundle's HTML documents, served with the policy: the only documents the
  // main window may show and the only ones that get the bridge. Any thread.
  std::function<bool(std::string_view request_path)> is_document;
  // 32x32 RGBA, rows top to bottom (tray and window icon); empty: a plain square.
  std::vector<unsigned char> default_icon_rgba;
};

// The context's values: identity, the window "main", the application policy,
// the permission table, the plugin settings and the default window icon. The
// context must outlive the configuration (the checks refer to its tables).
ShellConfig shell_config_from_context(const context::AppContext& context);

}  // namespace quorvel::shell
