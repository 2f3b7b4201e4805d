// The application context as compiled from config/: identity, the window
// "main", plugin settings, the policy and the default window icon.
#include "context/app_context.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/context_thread.h"

namespace quorvel::context {
namespace {

// Empty record shared by every test here; IdentityAndPackage expects ctx.assets to hold its exact
// address, so the context keeps a pointer and the record must outlive it, which namespace-scope
// storage ensures.
const AssetRecord kNoAssets{};

class AppContextTest : public ::testing::Test {
 protected:
  // Built once per test from the empty record, so each test reads a fresh context and none can see
  // another's changes.
  AppContext ctx = build_app_context(kNoAssets);
};

TEST_F(AppContextTest, IdentityAndPackage) {
  EXPECT_EQ(ctx.identity.product_name, "Quorvel");
  // The two empty string fields add nothing when printed: to_string of this value is just "1.1.3",
  // as the next check pins.
  EXPECT_EQ(ctx.identity.version, (SemVer{1, 1, 3, "", ""}));
  EXPECT_EQ(ctx.identity.version.to_string(), "1.1.3");
  EXPECT_EQ(ctx.identity.identifier, "com.ostrany.quorvel");
  EXPECT_EQ(ctx.package.name, "Quorvel");
  EXPECT_EQ(ctx.package.version.to_string(), "1.1.3");
  EXPECT_EQ(ctx.package.authors, std::vector<std::string>{"Ostrany"});
  EXPECT_EQ(ctx.package.description, "Cross-platform meeting recording and transcription");
  EXPECT_EQ(ctx.package.package_name, "quorvel");
  EXPECT_EQ(ctx.assets, &kNoAssets);
}

TEST_F(AppContextTest, TheOneWindowIsMainWithItsEffectiveValues) {
  ASSERT_EQ(ctx.windows.size(), 1u);
  // window looks a label up in windows and returns a pointer to the same object main_window
  // returns; an unknown label such as "oauth" gives nullptr rather than failing.
  ASSERT_EQ(ctx.window("main"), &ctx.main_window());
  EXPECT_EQ(ctx.window("oauth"), nullptr);
  const WindowConfig& w = ctx.main_window();
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Quorvel");
  EXPECT_EQ(w.width, 1200);
  EXPECT_EQ(w.height, 800);
  EXPECT_EQ(w.min_width, 800);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y);
  EXPECT_TRUE(w.center);
  EXPECT_FALSE(w.zoom_hotkeys_enabled);
  EXPECT_FALSE(w.javascript_disabled);
  EXPECT_FALSE(w.use_https_scheme);
  EXPECT_FALSE(w.user_agent || w.devtools || w.theme || w.background_color || w.parent || w.data_directory);

  struct Flag {
    const char* key;
    bool value;
  };
  // Each flag is read back from to_json rather than from a field, so both the value and the
  // camelCase key spelling of the serialised window are pinned.
  const Flag flags[] = {
      {"resizable", true},
      {"maximizable", true},
      {"minimizable", true},
      {"closable", true},
      {"fullscreen", false},
      {"maximized", false},
      {"focus", true},
      {"focusable", true},
      {"visible", true},
      {"decorations", true},
      {"shadow", true},
      {"transparent", false},
      {"alwaysOnTop", false},
      {"alwaysOnBottom", false},
      {"skipTaskbar", false},
      {"contentProtected", false},
      {"visibleOnAllWorkspaces", false},
      {"dragDropEnabled", true},
      {"incognito", false},
      {"browserExtensionsEnabled", false},
      {"allowLinkPreview", true},
      {"generalAutofillEnabled", true},
  };
  const Json j = w.to_json();
  for (const Flag& f : flags) {
    SCOPED_TRACE(f.key);
    // ASSERT stops at the first missing key, and SCOPED_TRACE names that key in the failure.
    ASSERT_TRUE(j.contains(f.key));
    EXPECT_EQ(j.at(f.key).get<bool>(), f.value);
  }
  // An unset optional such as max_width is left out of the JSON, not written as null.
  EXPECT_FALSE(j.contains("maxWidth"));
  EXPECT_EQ(j.at("titleBarStyle"), "Visible");  // an unlisted key keeps its default
}

TEST_F(AppContextTest, BuildLocationsAndPackagingMetadata) {
  EXPECT_EQ(ctx.build.dev_url, "http://localhost:8080/");
  EXPECT_EQ(ctx.build.frontend_dist, "../dist");
  const std::vector<std::string> icons = {"icons/32x32.png",      "icons/64x64.png", "icons/128x128.png",
                                          "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico",
                                          "icons/icon.png"};
  // Vector equality, so the order of the icon paths counts as well as their set.
  EXPECT_EQ(ctx.bundle.icons, icons);
  EXPECT_EQ(ctx.bundle.macos_minimum_system_version, "10.13");
  EXPECT_EQ(ctx.bundle.ios_minimum_system_version, "14.0");
}

TEST_F(AppContextTest, PluginSettingsHoldExactlyDeepLinkShellAndUpdater) {
  const Json& raw = ctx.plugins.raw;
  // Exactly three top-level plugin sections: adding or dropping one fails here.
  ASSERT_EQ(raw.size(), 3u);
  EXPECT_EQ(raw.at("deep-link"), Json::parse(R"({"desktop": {"schemes": ["quorvel"]}})"));
  EXPECT_EQ(raw.at("shell").at("open"), std::string(SHELL_OPEN_PATTERN));
  // Pins the pattern's text, so any change to the allowed shell-open targets must be mirrored in
  // this literal.
  EXPECT_EQ(
      SHELL_OPEN_PATTERN,
      R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+$|^x-apple\.systempreferences:com\.apple\.preference\.security\?Privacy_Microphone$|^ms-settings:privacy-microphone$)");
  // The typed list is the desktop.schemes array of the raw deep-link entry.
  EXPECT_EQ(ctx.plugins.deep_link_schemes, std::vector<std::string>{"quorvel"});

  const Json& updater = raw.at("updater");
  EXPECT_EQ(updater.at("pubkey"), std::string(UPDATER_PUBLIC_KEY));
  EXPECT_EQ(ctx.plugins.updater.pubkey, UPDATER_PUBLIC_KEY);
  // Raw and typed endpoint lists must agree in length; the URL checks below run only when a
  // manifest URL is configured.
  ASSERT_EQ(updater.at("endpoints").size(), ctx.plugins.updater.endpoints.size());
  if (!UPDATE_MANIFEST_URL.empty()) {
    ASSERT_EQ(ctx.plugins.updater.endpoints.size(), 1u);
    EXPECT_EQ(ctx.plugins.updater.endpoints[0], UPDATE_MANIFEST_URL);
    EXPECT_TRUE(UPDATE_MANIFEST_URL.ends_with("/latest.json"));
  }
  EXPECT_EQ(UPDATER_PUBLIC_KEY.size(), 152u);
}

TEST_F(AppContextTest, PolicyHasTheEightDirectivesInOrder) {
  std::vector<std::string> names;
  // Names are collected in stored order, which to_string follows when it joins the directives.
  for (const CspDirective& d : ctx.csp.directives) names.push_back(d.name);
  EXPECT_EQ(names, (std::vector<std::string>{"default-src", "script-src", "style-src", "font-src", "img-src",
                                             "connect-src", "media-src", "worker-src"}));
  EXPECT_EQ(ctx.csp.find("script-src")->sources, std::vector<std::string>{"'self'"});
  EXPECT_EQ(ctx.csp.find("frame-src"), nullptr);
  EXPECT_EQ(ctx.csp.find("worker-src")->sources, (std::vector<std::string>{"'self'", "blob:"}));
  const auto& connect = ctx.csp.find("connect-src")->sources;
  const std::string ipc = ctx.schemes.ipc_scheme + ":";
  // connect-src must admit both the IPC scheme written with its trailing colon and the IPC origin.
  EXPECT_NE(std::find(connect.begin(), connect.end(), ipc), connect.end());
  EXPECT_NE(std::find(connect.begin(), connect.end(), ctx.schemes.ipc_origin), connect.end());
  // The backend's realtime socket is admitted on the project's host only.
  const auto sockets = std::count_if(connect.begin(), connect.end(), [](const std::string& s) {
    return s.starts_with("ws://") || s.starts_with("wss://");
  });
  EXPECT_EQ(sockets, 1);
  const std::string text = ctx.csp.to_string();
  // to_string separates directives with "; " and sources with spaces, e.g. worker-src with 'self'
  // and blob: closes the text as "; worker-src 'self' blob:" with no trailing semicolon.
  EXPECT_TRUE(text.starts_with("default-src 'self' "));
  EXPECT_NE(text.find("; script-src 'self'; style-src 'self' 'unsafe-inline' "), std::string::npos);
  EXPECT_TRUE(text.ends_with("; worker-src 'self' blob:"));
}

TEST_F(AppContextTest, DefaultWindowIconIsAnOpaqueBlueSquareWithAWhiteDial) {
  const WindowIcon& icon = ctx.default_window_icon;
  ASSERT_EQ(icon.width, 32u);
  ASSERT_EQ(icon.height, 32u);
  // 32 by 32 pixels at four bytes each: 32 * 32 * 4 = 4096.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // Same data pointer: the icon views the DEFAULT_WINDOW_ICON storage instead of holding a copy.
  EXPECT_EQ(icon.rgba.data(), DEFAULT_WINDOW_ICON.data());
  // Returns a pointer to a pixel's first byte at offset (y * 32 + x) * 4; px(31, 31) lands on
  // 4092, the last pixel.
  auto px = [&](int x, int y) { return &icon.rgba[static_cast<std::size_t>(y * 32 + x) * 4]; };
  // Every fourth byte from index 3 is alpha; all must be 255, and i / 4 reports which pixel
  // failed.
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) ASSERT_EQ(icon.rgba[i], 255) << "pixel " << i / 4;
  const std::uint8_t* top_left = px(0, 0);
  const std::uint8_t* bottom_right = px(31, 31);
  EXPECT_GT(top_left[2], top_left[0]);  // blue
  EXPECT_GT(bottom_right[2], bottom_right[0]);
  // The summed channels fall from top-left to bottom-right, so the fill is not uniform.
  EXPECT_GT(top_left[0] + top_left[1] + top_left[2], bottom_right[0] + bottom_right[1] + bottom_right[2]);
  const std::uint8_t* centre = px(16, 16);  // the central dot
  EXPECT_GT(centre[0], 200);
  EXPECT_GT(centre[1], 200);
  EXPECT_GT(centre[2], 200);
}

TEST(AppContextThread, BuildsOnItsOwnThreadWithTheLargeStack) {
  // Pins the stack size in bytes for the thread that builds the context.
  EXPECT_EQ(kContextThreadStackSize, 8388608u);
  auto ctx = run_with_large_stack<AppContext>([] { return build_app_context(kNoAssets); });
  // On a failed run the wrapper's error message is printed with the assertion.
  ASSERT_TRUE(ctx.ok()) << ctx.error().message;
  EXPECT_EQ(ctx->identity.identifier, "com.ostrany.quorvel");
  EXPECT_EQ(ctx->permissions.size(), 112u);
  // This URI is one of the alternatives of SHELL_OPEN_PATTERN, so the policy admits it.
  EXPECT_TRUE(ctx->shell_open_allowed("ms-settings:privacy-microphone"));
}

}  // namespace
}  // namespace quorvel::context
