#include "context/app_context.h"

namespace quorvel::context {
namespace detail {
// Defined in the source generated from config/ (tools/context_gen).
void fill_generated(AppContext& context);
}  // namespace detail

const WindowConfig* AppContext::window(std::string_view label) const {
  for (const WindowConfig& w : windows)
    if (w.label == label) return &w;
  return nullptr;
}

AppContext build_app_context(const AssetRecord& assets) {
  AppContext context;
  detail::fill_generated(context);
  context.assets = &assets;
  return context;
}

}  // namespace quorvel::context
