/*
 * Maps a request path to a bundle entry. normalize_request_path cleans the path, lookup_candidates
 * lists the fallbacks, and resolve_asset returns the first candidate that decompresses.
 * serve_asset then adds the content type and, for .html results, the document policy.
 * is_bundle_document walks the same candidates with find, so it needs no decompression.
 */
#include "context/asset_server.h"

#include "base/log.h"
#include "context/content_type.h"

namespace quorvel::context {
namespace {

// Returns -1 for any character that is not a hex digit, which the caller treats as no escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::string normalize_request_path(std::string_view path) {
  // For example "/about/" becomes "/about", and then "about" once the leading slash is dropped.
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded;
  decoded.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && hex_value(path[i + 1]) >= 0 && hex_value(path[i + 2]) >= 0) {
      // "%20" decodes to a space; decoded bytes are not scanned again, so "%2541" yields "%41".
      decoded += static_cast<char>(hex_value(path[i + 1]) * 16 + hex_value(path[i + 2]));
      i += 2;
    } else {
      decoded += path[i];  // a "%" without two hex digits stays as it is
    }
  }
  if (!decoded.empty() && decoded.front() == '/') decoded.erase(0, 1);
  // An empty path, as from "/" or "", serves the bundle's root document.
  if (decoded.empty()) decoded = "index.html";
  return decoded;
}

std::vector<std::string> lookup_candidates(std::string_view normalized) {
  const std::string p(normalized);
  return {"/" + p, "/" + p + ".html", "/" + p + "/index.html", "/index.html"};
}

std::optional<ResolvedAsset> resolve_asset(const AssetRecord& assets, std::string_view request_path) {
  // Created once on the first call and shared by later calls.
  static const auto log = log::logger("quorvel_lib::context");
  const std::vector<std::string> candidates = lookup_candidates(normalize_request_path(request_path));
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (auto body = assets.get(candidates[i])) return ResolvedAsset{candidates[i], std::move(*body)};
    if (i + 1 < candidates.size())
      log->debug("Asset `{}` not found; fallback to {}", candidates[i], candidates[i + 1]);
  }
  return std::nullopt;
}

bool is_bundle_document(const AssetRecord& assets, std::string_view request_path) {
  for (const std::string& candidate : lookup_candidates(normalize_request_path(request_path))) {
    // Stops at the first candidate the index holds and answers from its extension, so "/about"
    // found as "/about.html" counts as a document.
    if (assets.find(candidate) != nullptr) return ends_with(candidate, ".html");
  }
  return false;
}

std::optional<ServedAsset> serve_asset(const AssetRecord& assets, const ContentSecurityPolicy& policy,
                                       std::string_view request_path, std::optional<std::string_view> nonce) {
  auto resolved = resolve_asset(assets, request_path);
  if (!resolved) return std::nullopt;
  ServedAsset out;
  out.content_type = content_type(resolved->path, resolved->body);
  // Reads the resolved path before it is moved into the answer below.
  if (ends_with(resolved->path, ".html")) out.csp = document_policy(policy, assets, resolved->path, nonce);
  out.path = std::move(resolved->path);
  out.body = std::move(resolved->body);
  return out;
}

}  // namespace quorvel::context
