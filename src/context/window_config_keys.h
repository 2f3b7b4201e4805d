// The keys of a window's configuration, one X(kind, member, "configKey",
// default) per key, in the order of the configuration format. Included by
// window_config.h (the struct) and by tools/context_gen (which checks and
// compiles config/app.json's windows against this list).
//
// Kinds: BOOL, NUM (double), STR, OPT_NUM, OPT_BOOL, OPT_STR, OPT_JSON.
#pragma once

// X-macro: each use site defines X(kind, member, key, default) and expands this list. The struct
// turns each entry into a member of the kind's type, with the default in braces. An empty default
// on OPT_ entries therefore gives an empty optional, and STR with "" gives an empty string. The
// entry order sets both the member declaration order and the order of to_json's put calls. The
// count assertion in window_config.cpp ties the number of entries to WindowConfig::kKeyCount.
#define QUORVEL_WINDOW_KEYS(X)                                              \
  X(STR, label, "label", "main")                                            \
  X(BOOL, create, "create", true)                                           \
  X(STR, url, "url", "index.html")                                          \
  X(OPT_STR, user_agent, "userAgent", )                                     \
  X(BOOL, drag_drop_enabled, "dragDropEnabled", true)                       \
  X(BOOL, center, "center", false)                                          \
  X(OPT_NUM, x, "x", )                                                      \
  X(OPT_NUM, y, "y", )                                                      \
  X(NUM, width, "width", 800)                                               \
  X(NUM, height, "height", 600)                                             \
  X(OPT_NUM, min_width, "minWidth", )                                       \
  X(OPT_NUM, min_height, "minHeight", )                                     \
  X(OPT_NUM, max_width, "maxWidth", )                                       \
  X(OPT_NUM, max_height, "maxHeight", )                                     \
  X(OPT_JSON, prevent_overflow, "preventOverflow", )                        \
  X(BOOL, resizable, "resizable", true)                                     \
  X(BOOL, maximizable, "maximizable", true)                                 \
  X(BOOL, minimizable, "minimizable", true)                                 \
  X(BOOL, closable, "closable", true)                                       \
  X(STR, title, "title", "")                                                \
  X(BOOL, fullscreen, "fullscreen", false)                                  \
  X(BOOL, focus, "focus", true)                                             \
  X(BOOL, focusable, "focusable", true)                                     \
  X(BOOL, transparent, "transparent", false)                                \
  X(BOOL, maximized, "maximized", false)                                    \
  X(BOOL, visible, "visible", true)                                         \
  X(BOOL, decorations, "decorations", true)                                 \
  X(BOOL, always_on_bottom, "alwaysOnBottom", false)                        \
  X(BOOL, always_on_top, "alwaysOnTop", false)                              \
  X(BOOL, visible_on_all_workspaces, "visibleOnAllWorkspaces", false)       \
  X(BOOL, content_protected, "contentProtected", false)                     \
  X(BOOL, skip_taskbar, "skipTaskbar", false)                               \
  X(OPT_STR, window_classname, "windowClassname", )                         \
  X(OPT_STR, theme, "theme", )                                              \
  X(STR, title_bar_style, "titleBarStyle", "Visible")                       \
  X(OPT_JSON, traffic_light_position, "trafficLightPosition", )             \
  X(BOOL, hidden_title, "hiddenTitle", false)                               \
  X(BOOL, accept_first_mouse, "acceptFirstMouse", false)                    \
  X(OPT_STR, tabbing_identifier, "tabbingIdentifier", )                     \
  X(OPT_STR, additional_browser_args, "additionalBrowserArgs", )            \
  X(BOOL, shadow, "shadow", true)                                           \
  X(OPT_JSON, window_effects, "windowEffects", )                            \
  X(BOOL, incognito, "incognito", false)                                    \
  X(OPT_STR, parent, "parent", )                                            \
  X(OPT_STR, proxy_url, "proxyUrl", )                                       \
  X(BOOL, zoom_hotkeys_enabled, "zoomHotkeysEnabled", false)                \
  X(BOOL, browser_extensions_enabled, "browserExtensionsEnabled", false)    \
  X(BOOL, use_https_scheme, "useHttpsScheme", false)                        \
  X(OPT_BOOL, devtools, "devtools", )                                       \
  X(OPT_STR, background_color, "backgroundColor", )                         \
  X(OPT_STR, background_throttling, "backgroundThrottling", )               \
  X(BOOL, javascript_disabled, "javascriptDisabled", false)                 \
  X(BOOL, allow_link_preview, "allowLinkPreview", true)                     \
  X(BOOL, disable_input_accessory_view, "disableInputAccessoryView", false) \
  X(OPT_STR, data_directory, "dataDirectory", )                             \
  X(OPT_JSON, data_store_identifier, "dataStoreIdentifier", )               \
  X(STR, scroll_bar_style, "scrollBarStyle", "Default")                     \
  X(BOOL, general_autofill_enabled, "generalAutofillEnabled", true)         \
  X(OPT_STR, activity_name, "activityName", )                               \
  X(OPT_STR, created_by_activity_name, "createdByActivityName", )           \
  X(OPT_STR, requested_by_scene_identifier, "requestedBySceneIdentifier", )
