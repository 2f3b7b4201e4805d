/*
 * Resolves a request path to one embedded bundle file: lookup_asset strips one leading and one
 * trailing slash, tries four candidate web paths in order, and find_exact scans the kEmbeddedFiles
 * table linearly until its null path.
 */
#include "platform/shell/asset_lookup.h"

#include "platform/shell/shell_rules.h"

namespace quorvel::shell {
namespace {

const detail::EmbeddedFile* find_exact(std::string_view path) {
  for (const detail::EmbeddedFile* f = detail::kEmbeddedFiles; f->path != nullptr; ++f) {
    if (path == f->path) return f;
  }
  return nullptr;
}

}  // namespace

std::optional<Asset> lookup_asset(std::string_view request_path) {
  std::string path(request_path);
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  // Example: "/docs/" becomes "docs", so "/docs", "/docs.html", "/docs/index.html" and
  // "/index.html" are tried in that order; an empty path tries "/index.html" first.
  const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
  for (const auto& candidate : candidates) {
    if (const auto* f = find_exact(candidate)) {
      // The content type comes from the candidate that matched, not from the request path.
      return Asset{std::string(reinterpret_cast<const char*>(f->data), f->size), content_type_for_path(candidate)};
    }
  }
  return std::nullopt;
}

}  // namespace quorvel::shell
