// AppContext: the read-only record the shell needs before it opens a window:
// identity, the window "main", the content-security policy, the window's
// permission table, plugin settings, the default window icon and the page
// bundle. Compiled in from config/ at build time (nothing is read from disk);
// built once at start on its own thread, then shared read-only by every
// thread until the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "context/asset_server.h"
#include "context/asset_table.h"
#include "context/context_error.h"
#include "context/csp.h"
#include "context/permissions.h"
#include "context/semver.h"
#include "context/shell_open.h"
#include "context/window_config.h"

namespace quorvel::context {

struct Identity {
  std::string product_name;  // "Quorvel": window title, tray and menus
  SemVer version;            // 1.1.3: updater comparison, crash-report release
  std::string identifier;    // "com.ostrany.quorvel": credential-store service, data folder
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::vector<std::string> authors;
  std::string description;
  std::string package_name;
};

struct BuildLocations {
  std::string dev_url;        // the page's development server
  std::string frontend_dist;  // the page's build output, relative to config/
};

// Packaging metadata (read by packaging, not by the running program).
struct BundleSettings {
  std::vector<std::string> icons;  // relative to config/, in order
  std::string macos_minimum_system_version;
  std::string ios_minimum_system_version;
};

// The literal names of the shell's schemes and origins that the policy names.
struct ShellSchemes {
  std::string app_scheme;    // the page's own scheme, without ":"
  std::string asset_scheme;  // local files handed to the page
  std::string ipc_scheme;    // the command channel
  std::string app_origin;    // the application origin in its https form
  std::string ipc_origin;    // the IPC origin in its plain http form
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // empty: every check fails
  std::string pubkey;                  // minisign public key file, base64 as one line
};

struct PluginSettings {
  Json raw;                                    // keyed by plugin name: "deep-link", "shell", "updater"
  std::vector<std::string> deep_link_schemes;  // ["quorvel"]
  ShellOpenPattern shell_open;                 // SHELL_OPEN_PATTERN, compiled
  UpdaterSettings updater;
};

// 8-bit RGBA, rows from top to bottom.
struct WindowIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;
};

struct AppContext {
  Identity identity;
  PackageInfo package;
  std::vector<WindowConfig> windows;  // exactly one: "main"
  BuildLocations build;
  BundleSettings bundle;
  ShellSchemes schemes;
  PluginSettings plugins;
  ContentSecurityPolicy csp;
  PermissionTable permissions;
  OpenerScope opener_scope;
  WindowIcon default_window_icon;
  const AssetRecord* assets = nullptr;

  // The window of the configuration with this label, or null.
  const WindowConfig* window(std::string_view label) const;
  const WindowConfig& main_window() const { return windows.front(); }

  // Whether `window_label` may call the plugin command `key`
  // ("plugin:updater|check"); the error's text() is the page's rejection.
  Status<ContextError> is_permitted(std::string_view key, std::string_view window_label = "main") const {
    return permissions.check(key, window_label);
  }
  // Whether the shell's open operation accepts `target` (SHELL_OPEN_PATTERN).
  bool shell_open_allowed(std::string_view target) const { return plugins.shell_open.matches(target); }
  // A request of the window answered from the bundle (see asset_server.h).
  std::optional<ServedAsset> serve(std::string_view request_path,
                                   std::optional<std::string_view> nonce = std::nullopt) const {
    return serve_asset(*assets, csp, request_path, nonce);
  }
  // Whether the request is answered by an HTML document of the bundle.
  bool is_document(std::string_view request_path) const { return is_bundle_document(*assets, request_path); }
};

// Assembles the context around the caller's asset record, which must outlive
// it. Cannot fail; the configuration was checked when it was compiled.
AppContext build_app_context(const AssetRecord& assets);

// Values of the build compiled from config/ and the build settings.
extern const std::string_view SHELL_OPEN_PATTERN;
extern const std::string_view UPDATE_MANIFEST_URL;  // empty: no endpoint
extern const std::string_view UPDATER_PUBLIC_KEY;
extern const std::span<const std::uint8_t> DEFAULT_WINDOW_ICON;

}  // namespace quorvel::context
