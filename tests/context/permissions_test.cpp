// The window's permission table (config/security.json) and the opener's scope.
#include <gtest/gtest.h>

#include <map>

#include "context/app_context.h"

namespace quorvel::context {
namespace {

// An empty asset record: the permission table and the opener scope are built without any assets.
const AssetRecord kNoAssets{};

class PermissionsTest : public ::testing::Test {
 protected:
  // Each test builds its own context, so no test sees changes made by another.
  AppContext ctx = build_app_context(kNoAssets);
};

// 112 is the sum of the expected per-plugin counts: 8+1+4+5+22+2+8+2+1+1+10+12+4+4+28.
TEST_F(PermissionsTest, TableHas112EntriesWithThePerPluginCounts) {
  ASSERT_EQ(ctx.permissions.size(), 112u);
  std::map<std::string, int> per_plugin;
  for (std::string_view key : ctx.permissions.keys()) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    const auto bar = key.find('|');
    ASSERT_NE(bar, std::string_view::npos) << key;
    // For "plugin:window|title", the 7 skips "plugin:" and bar-7 is the length up to the '|',
    // giving "window".
    ++per_plugin[std::string(key.substr(7, bar - 7))];
  }
  const std::map<std::string, int> expected = {
      {"app", 8},    {"deep-link", 1}, {"event", 4},   {"image", 5},     {"menu", 22},
      {"opener", 2}, {"path", 8},      {"process", 2}, {"resources", 1}, {"shell", 1},
      {"vault", 10}, {"tray", 12},     {"updater", 4}, {"webview", 4},   {"window", 28}};
  EXPECT_EQ(per_plugin, expected);
  EXPECT_EQ(ctx.permissions.windows(), std::vector<std::string>{"main"});
}

TEST_F(PermissionsTest, GrantedAndRefusedCommands) {
  struct Case {
    const char* plugin;
    const char* command;
    const char* window;
    bool allowed;
  };
  // Keys are compared exactly. A capitalised plugin name or a trailing blank after the command is
  // refused, as is any window other than "main", including the empty name.
  const Case cases[] = {
      {"updater", "check", "main", true},
      {"updater", "download_and_install", "main", true},
      {"process", "restart", "main", true},
      {"process", "exit", "main", true},
      {"shell", "open", "main", true},
      {"vault", "save_secret", "main", true},
      {"window", "internal_toggle_maximize", "main", true},
      {"window", "title", "main", true},
      {"app", "shell_version", "main", true},
      {"deep-link", "get_current", "main", true},
      // No window setter, no close, no creation.
      {"window", "close", "main", false},
      {"window", "set_size", "main", false},
      {"window", "set_position", "main", false},
      {"window", "create", "main", false},
      {"webview", "create_webview_window", "main", false},
      // The window-state plugin is registered but grants nothing.
      {"window-state", "save_window_state", "main", false},
      {"deep-link", "register", "main", false},
      // Nothing for any other window, the sign-in window included.
      {"updater", "check", "oauth", false},
      {"event", "listen", "oauth", false},
      {"updater", "check", "main2", false},
      {"updater", "check", "", false},
      // Keys are exact.
      {"Updater", "check", "main", false},
      {"updater", "check ", "main", false},
  };
  for (const Case& c : cases) {
    const std::string key = plugin_command_key(c.plugin, c.command);
    SCOPED_TRACE(key + " from " + c.window);
    // Every refusal has the same kind and text, whether the window is unknown or the command is
    // missing from the table.
    const auto result = ctx.is_permitted(key, c.window);
    EXPECT_EQ(result.ok(), c.allowed);
    if (!result.ok()) {
      EXPECT_EQ(result.error().kind(), ContextError::Kind::NotAllowedByAcl);
      EXPECT_EQ(result.error().text(), "Command " + key + " not allowed by ACL");
    }
  }
}

// The three rejection texts are compared character for character, with the key or URL inserted
// unchanged.
TEST(ContextErrorTexts, AreTheShellRejections) {
  EXPECT_EQ(ContextError::not_allowed("plugin:window|close").text(),
            "Command plugin:window|close not allowed by ACL");
  EXPECT_EQ(ContextError::not_found("plugin:updater|nope").text(), "Command plugin:updater|nope not found");
  EXPECT_EQ(ContextError::url_not_allowed("file:///etc/passwd").text(),
            "Not allowed to open url file:///etc/passwd");
}

// The allow list is exactly these four patterns, and there is no deny list. The cases show that
// matching is case-sensitive and starts at the first character: "HTTPS:" and a leading blank are
// refused, and so is the empty URL.
TEST_F(PermissionsTest, OpenerScopeAdmitsMailTelephoneAndWebUrlsOnly) {
  EXPECT_EQ(ctx.opener_scope.allow, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE(ctx.opener_scope.deny.empty());
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.com/path?q=1", true},
      {"http://localhost:8080/", true},
      {"mailto:someone@example.com", true},
      {"tel:+441234", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ms-settings:privacy-microphone", false},
      {"HTTPS://example.com", false},
      {" https://example.com", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const auto r = ctx.opener_scope.check_url(c.url);
    EXPECT_EQ(r.ok(), c.allowed);
    if (!r.ok()) {
      EXPECT_EQ(r.error().text(), std::string("Not allowed to open url ") + c.url);
    }
  }
}

// A star matches any run of characters, including an empty one, and a pattern without stars must
// equal the whole text. "**" still matches a single character. The 200 'a's contain no 'b' for the
// final letter of the last case, so it must return false.
TEST(GlobMatches, StarsMatchAnyRun) {
  const std::string many_a(200, 'a');
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"*", "", true},        {"a*", "a", true},
      {"a*c", "abbbc", true}, {"a*c", "abbb", false},
      {"*b*", "aaab", true},  {"a*b*c", "acbc", true},
      {"abc", "abcd", false}, {"", "", true},
      {"**", "x", true},      {"a*a*a*a*b", many_a.c_str(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    EXPECT_EQ(glob_matches(c.pattern, c.text), c.match);
  }
}

}  // namespace
}  // namespace quorvel::context
