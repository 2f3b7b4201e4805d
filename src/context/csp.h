// The application's content-security policy: eight directives, in order, as
// compiled from config/security.json, and the policy of one served HTML
// document (script-src widened by the bundle's script hashes and, when the
// shell injects code of its own, by a nonce). Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::context {

struct AssetRecord;

struct CspDirective {
  std::string name;                  // "script-src"
  std::vector<std::string> sources;  // "'self'", "blob:", "https://host"
};

struct ContentSecurityPolicy {
  std::vector<CspDirective> directives;

  // The sources of a directive, or null when the policy lacks it.
  const CspDirective* find(std::string_view name) const;
  // "default-src 'self' ...; script-src 'self'; ..." ("; " between directives).
  std::string to_string() const;
};

// The policy under which the shell serves the HTML document at `path`: the
// application policy with script-src extended by the document's own hashes and
// every script hash of the bundle, then by "'nonce-<nonce>'" when a nonce is
// given (style-src gets the nonce too).
std::string document_policy(const ContentSecurityPolicy& policy, const AssetRecord& assets,
                            std::string_view document_path,
                            std::optional<std::string_view> nonce = std::nullopt);

// The HTML text with the policy as a <meta http-equiv="Content-Security-Policy">
// element at the start of its <head> (after the doctype when it has none), so
// it applies before any of the document's own elements. For shells that
// cannot send response headers.
std::string with_policy_meta(std::string_view html, std::string_view policy);

}  // namespace quorvel::context
