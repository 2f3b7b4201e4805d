/*
 * Copies the context's identity, its "main" window settings and its plugin settings into a
 * ShellConfig, rounding sizes to whole pixels. The permission, shell-open, serving and document
 * checks become closures that hold a pointer to the context, so the context must stay alive as
 * long as the configuration does.
 */
#include "platform/shell/shell_config.h"

#include <cmath>

#include "base/build_config.h"
#include "context/app_context.h"

namespace quorvel::shell {
namespace {

// std::lround rounds halves away from zero, so 1199.5 becomes 1200 and 799.4 becomes 799.
int pixels(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

ShellConfig shell_config_from_context(const context::AppContext& context) {
  ShellConfig c;
  c.product_name = context.identity.product_name;
  c.version = context.identity.version.to_string();
  c.identifier = context.identity.identifier;

  const context::WindowConfig& main = context.main_window();
  c.main_window.label = main.label;
  c.main_window.url = main.url;
  c.main_window.title = main.title;
  c.main_window.width = pixels(main.width);
  c.main_window.height = pixels(main.height);
  // An absent minimum becomes 0, meaning no minimum, not WindowConfig's default of 800.
  c.main_window.min_width = main.min_width ? pixels(*main.min_width) : 0;
  c.main_window.min_height = main.min_height ? pixels(*main.min_height) : 0;
  c.main_window.center = main.center;

  const context::AppContext* ctx = &context;
  // The argument order flips here: the configuration takes (label, key), but is_permitted takes
  // (key, label).
  c.plugin_allowed = [ctx](std::string_view label, std::string_view key) {
    return static_cast<bool>(ctx->is_permitted(key, label));
  };
  c.shell_open_pattern = context.plugins.shell_open.source();
  c.shell_open_allowed = [ctx](std::string_view target) { return ctx->shell_open_allowed(target); };
  c.deep_link_schemes = context.plugins.deep_link_schemes;
  c.updater_endpoints = context.plugins.updater.endpoints;
  c.updater_pubkey = context.plugins.updater.pubkey;
  c.site_url = build::kSiteUrl;
  c.serve = [ctx](std::string_view request_path) -> std::optional<ServedFile> {
    auto asset = ctx->serve(request_path);
    if (!asset) return std::nullopt;
    // The body is copied into a string, and the content type is moved out of the returned asset.
    ServedFile file{std::string(asset->body.begin(), asset->body.end()), std::move(asset->content_type)};
    // The scheme handler cannot send headers: documents carry the policy inline.
    if (asset->csp) file.bytes = context::with_policy_meta(file.bytes, *asset->csp);
    return file;
  };
  c.is_document = [ctx](std::string_view request_path) { return ctx->is_document(request_path); };
  const auto& icon = context.default_window_icon;
  // The icon is used only when it is exactly 32x32 with 4 bytes per pixel (4096 bytes). Any other
  // icon leaves default_icon_rgba empty, which gives the plain square.
  if (icon.width == 32 && icon.height == 32 && icon.rgba.size() == 32u * 32u * 4u) {
    c.default_icon_rgba.assign(icon.rgba.begin(), icon.rgba.end());
  }
  return c;
}

}  // namespace quorvel::shell
