// How the shell answers a request of the window "main" from the bundle: the
// request path is normalised, looked up with the fallbacks that let every
// client-side route boot /index.html, typed, and (for HTML documents) given the
// document's content-security policy. Pure apart from debug logging; any
// thread. Every call decompresses afresh; nothing is cached.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/asset_table.h"
#include "context/csp.h"

namespace quorvel::context {

// Step 1: drops one trailing "/", percent-decodes, drops one leading "/";
// empty becomes "index.html". `request_path` is the URL's path only (no query
// or fragment).
std::string normalize_request_path(std::string_view request_path);

// The bundle paths tried for a normalised path, in order: "/" + path,
// "/" + path + ".html", "/" + path + "/index.html", "/index.html".
std::vector<std::string> lookup_candidates(std::string_view normalized);

struct ResolvedAsset {
  std::string path;                // the bundle path that answered
  std::vector<std::uint8_t> body;  // decompressed
};

// The first candidate that exists (and decompresses); none when even
// /index.html is missing, which the shell answers as not found.
std::optional<ResolvedAsset> resolve_asset(const AssetRecord& assets, std::string_view request_path);

// Whether `request_path` is answered by one of the bundle's HTML documents
// (directly or through a route fallback), which are the only files served
// under the policy. No decompression.
bool is_bundle_document(const AssetRecord& assets, std::string_view request_path);

struct ServedAsset {
  std::string path;
  std::vector<std::uint8_t> body;
  std::string content_type;
  // The policy for an HTML document (path ending ".html"); none otherwise.
  std::optional<std::string> csp;
};

// resolve_asset plus the content type and, for documents, document_policy().
std::optional<ServedAsset> serve_asset(const AssetRecord& assets, const ContentSecurityPolicy& policy,
                                       std::string_view request_path,
                                       std::optional<std::string_view> nonce = std::nullopt);

}  // namespace quorvel::context
