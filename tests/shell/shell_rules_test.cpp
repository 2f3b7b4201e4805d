/*
 * Checks the shell's pure rules, which need no window or event loop: the policy meta tag injected
 * into served HTML, content types by file extension, which link targets may be opened, the plugin
 * grants, accelerator texts, deep-link picking from the command line, and the app scheme's origin.
 * Most tests are tables of cases, each run under SCOPED_TRACE so a failure names its row. The
 * configuration-based tests share one ShellConfig, built once from the compiled context with an
 * empty asset record, so they see the same opener pattern and plugin table the shell is given.
 */
#include "platform/shell/shell_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "context/app_context.h"
#include "platform/shell/shell_config.h"

namespace quorvel::shell {
namespace {

// The shell's configuration from the compiled context (no page bundle: these
// tests serve nothing).
const ShellConfig& context_config() {
  // The statics build the context and config once; every test that uses this function gets the
  // same instance.
  static const context::AssetRecord no_assets{};
  static const context::AppContext context = context::build_app_context(no_assets);
  static const ShellConfig config = shell_config_from_context(context);
  return config;
}

// The meta goes right after the opening head tag, which may have attributes or upper case; with no
// head it is put at the very start.
TEST(PolicyMeta, GoesFirstIntoHeadAndIsEscaped) {
  struct Case {
    const char* name;
    const char* html;
    const char* policy;
    const char* expected;
  };
  const Case cases[] = {
      {"plain head", "<html><head><title>x</title></head></html>", "default-src 'self'",
       "<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
       "'self'\"><title>x</title></head></html>"},
      {"head with attributes, upper case", "<HEAD lang=\"en\"><meta charset=utf-8>", "a",
       "<HEAD lang=\"en\"><meta http-equiv=\"Content-Security-Policy\" content=\"a\"><meta charset=utf-8>"},
      {"a header element is not the head", "<header>h</header>", "a",
       "<meta http-equiv=\"Content-Security-Policy\" content=\"a\"><header>h</header>"},
      {"no head at all", "<p>x</p>", "a",
       "<meta http-equiv=\"Content-Security-Policy\" content=\"a\"><p>x</p>"},
      {"quotes and markup escaped", "<head>", "a\"><script>",
       "<head><meta http-equiv=\"Content-Security-Policy\" content=\"a&quot;&gt;&lt;script&gt;\">"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(inject_policy_meta(c.html, c.policy), c.expected);
  }
}

// The last extension decides: ".js.map" is JSON, and a dot in a folder name or no extension at all
// gives application/octet-stream.
TEST(ContentType, ByExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-abc.js", "text/javascript"},
      {"/a.mjs", "text/javascript"},
      {"/assets/index-abc.css", "text/css"},
      {"/favicon.ico", "image/vnd.microsoft.icon"},
      {"/logo.svg", "image/svg+xml"},
      {"/manifest.json", "application/json"},
      {"/robots.txt", "text/plain"},
      {"/pwa-192.png", "image/png"},
      {"/LICENSE", "application/octet-stream"},
      {"/dir.v2/file", "application/octet-stream"},
      {"/odd.xyz", "application/octet-stream"},
      {"/assets/index-abc.js.map", "application/json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(content_type_for_path(c.path), c.type);
  }
}

TEST(Targets, OpenerScopeAndShellOpenPattern) {
  const ShellConfig& config = context_config();
  // The shell-open pattern comes from the compiled context, so these cases check the configured
  // pattern as well as the matcher.
  const std::string pattern = config.shell_open_pattern;
  struct Case {
    const char* target;
    bool opener;
    bool shell_open;
  };
  const Case cases[] = {
      {"https://example.com/help", true, true},
      {"http://example.com", true, true},
      {"https://a", true, false},  // one character after "//" is not enough
      {"https://ab", true, true},
      {"mailto:someone@example.com", true, true},
      {"tel:+15551234", true, false},  // "+" is no word character
      {"tel:5551234", true, true},
      {"ms-settings:privacy-microphone", false, true},
      {"ms-settings:privacy-webcam", false, false},
      {"x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone", false, true},
      {"file:///etc/passwd", false, false},
      {"javascript:alert(1)", false, false},
      {"HTTPS://EXAMPLE.COM", true, false},  // the pattern is case-sensitive
      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(opener_allows(c.target), c.opener);
    EXPECT_EQ(shell_open_allows(pattern, c.target), c.shell_open);
    // The config's own check must agree with the free function applied to its pattern.
    EXPECT_EQ(config.shell_open_allowed(c.target), c.shell_open);
  }
  // A pattern that fails to compile allows nothing instead of failing the call.
  EXPECT_FALSE(shell_open_allows("([unclosed", "anything"));
}

// Grants are per window label and exact strings: the same command is refused for oauth, and a
// trailing space matches nothing.
TEST(PluginTable, GrantsTheMainWindowOnly) {
  const ShellConfig& config = context_config();
  EXPECT_TRUE(config.plugin_allowed("main", "plugin:updater|check"));
  EXPECT_TRUE(config.plugin_allowed("main", "plugin:window|is_fullscreen"));
  EXPECT_FALSE(config.plugin_allowed("main", "plugin:window|close"));
  EXPECT_FALSE(config.plugin_allowed("main", "plugin:window|set_size"));
  EXPECT_FALSE(config.plugin_allowed("oauth", "plugin:updater|check"));
  EXPECT_FALSE(config.plugin_allowed("main", "plugin:updater|check "));
}

// "CmdOrCtrl" becomes "Ctrl" and "Plus" becomes "+", while a trailing "+" with no key yields an
// empty text.
TEST(Accelerators, PortableTexts) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"CmdOrCtrl+N", "Ctrl+N"},
      {"CmdOrCtrl+=", "Ctrl+="},
      {"CmdOrCtrl+-", "Ctrl+-"},
      {"CmdOrCtrl+0", "Ctrl+0"},
      {"F11", "F11"},
      {"CmdOrCtrl+Shift+Plus", "Ctrl+Shift++"},
      {"", ""},
      {"Ctrl++", "Ctrl++"},
      {"Ctrl+", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(portable_accelerator(c.in), c.out);
  }
}

// Only a whole argument that starts with the lower-case deep-link scheme counts, and the first one
// wins.
TEST(DeepLinks, FirstExactLinkOnly) {
  using V = std::vector<std::string>;
  EXPECT_EQ(first_deep_link(V{"/usr/bin/quorvel", "quorvel://auth?x=1", "quorvel://b"}),
            "quorvel://auth?x=1");
  EXPECT_EQ(first_deep_link(V{"/usr/bin/quorvel", "QUORVEL://auth"}), std::nullopt);
  // An argument that merely contains a link, such as an option value, is not taken.
  EXPECT_EQ(first_deep_link(V{"/usr/bin/quorvel", "--x=quorvel://auth"}), std::nullopt);
  EXPECT_EQ(first_deep_link(V{}), std::nullopt);
}

}  // namespace
}  // namespace quorvel::shell

namespace quorvel::shell {
namespace {

// Builds its own context from empty assets and checks the names against the policy that context
// carries.
TEST(SchemeNames, TheContextNamesTheOriginTheShellServes) {
  static const context::AssetRecord no_assets{};
  const context::AppContext context = context::build_app_context(no_assets);
  auto names = scheme_names_from(context.schemes.app_scheme, context.schemes.app_origin,
                                 context.plugins.deep_link_schemes);
  ASSERT_TRUE(names.has_value()) << context.schemes.app_origin;
  EXPECT_EQ(names->app_origin(), "quorvel-app://localhost");
  EXPECT_EQ(names->app_host, "localhost");
  EXPECT_TRUE(names->is_deep_link_scheme("quorvel"));
  // The app scheme itself is not a deep-link scheme.
  EXPECT_FALSE(names->is_deep_link_scheme("quorvel-app"));
  // The policy admits the origin the page is served from.
  const auto& sources = context.csp.find("default-src")->sources;
  EXPECT_NE(std::find(sources.begin(), sources.end(), names->app_origin()), sources.end());
}

// The origin must be scheme "://" host and nothing else: another scheme, an empty host, a path, a
// port or an empty scheme is refused.
TEST(SchemeNames, OnlyABareOriginOfTheAppScheme) {
  EXPECT_FALSE(scheme_names_from("quorvel-app", "https://quorvel-app.localhost", {"quorvel"}));
  EXPECT_FALSE(scheme_names_from("quorvel-app", "quorvel-app://", {"quorvel"}));
  EXPECT_FALSE(scheme_names_from("quorvel-app", "quorvel-app://localhost/index.html", {"quorvel"}));
  EXPECT_FALSE(scheme_names_from("quorvel-app", "quorvel-app://localhost:8080", {"quorvel"}));
  EXPECT_FALSE(scheme_names_from("", "://localhost", {"quorvel"}));
  // Any scheme and host pair is accepted, and every listed deep-link scheme is kept.
  auto names = scheme_names_from("app-x", "app-x://host", {"a", "b"});
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(names->app_origin(), "app-x://host");
  EXPECT_TRUE(names->is_deep_link_scheme("b"));
}

TEST(SchemeNames, TheAppOriginIsTheSetOne) {
  EXPECT_TRUE(is_app_origin("quorvel-app://localhost"));
  EXPECT_FALSE(is_app_origin("https://quorvel-app.localhost"));
}

}  // namespace
}  // namespace quorvel::shell
