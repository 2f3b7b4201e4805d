/*
 * Renders the application policy as header text and builds the policy for one served HTML
 * document. That policy is a copy of the application policy whose script-src gains the document's
 * script hashes from the asset record and an optional nonce; style-src gains the nonce too.
 * with_policy_meta escapes that text and splices it into the HTML as a meta element.
 */
#include "context/csp.h"

#include <cctype>

#include "context/asset_table.h"

namespace quorvel::context {

const CspDirective* ContentSecurityPolicy::find(std::string_view name) const {
  for (const CspDirective& d : directives)
    if (d.name == name) return &d;
  return nullptr;
}

// A directive without sources is written as its bare name; directives keep their stored order.
std::string ContentSecurityPolicy::to_string() const {
  std::string out;
  for (const CspDirective& d : directives) {
    if (!out.empty()) out += "; ";
    out += d.name;
    for (const std::string& s : d.sources) {
      out += ' ';
      out += s;
    }
  }
  return out;
}

std::string document_policy(const ContentSecurityPolicy& policy, const AssetRecord& assets,
                            std::string_view document_path, std::optional<std::string_view> nonce) {
  // Works on a copy so the shared policy is left unchanged. A directive the policy lacks is
  // appended at the end, holding only the extra sources.
  ContentSecurityPolicy served = policy;
  auto extend = [&](std::string_view name, const std::vector<std::string>& extra) {
    for (CspDirective& d : served.directives) {
      if (d.name != name) continue;
      d.sources.insert(d.sources.end(), extra.begin(), extra.end());
      return;
    }
    served.directives.push_back({std::string(name), extra});
  };
  std::vector<std::string> script_extra;
  for (const CspHash& h : assets.csp_hashes(document_path)) script_extra.emplace_back(h.source);
  std::vector<std::string> nonce_source;
  // With nonce "abc" the source is 'nonce-abc'; it follows the hashes in script-src.
  if (nonce) nonce_source.push_back("'nonce-" + std::string(*nonce) + "'");
  script_extra.insert(script_extra.end(), nonce_source.begin(), nonce_source.end());
  extend("script-src", script_extra);
  if (nonce) extend("style-src", nonce_source);
  return served.to_string();
}

std::string with_policy_meta(std::string_view html, std::string_view policy) {
  std::string escaped;
  for (char c : policy) {
    if (c == '&')
      escaped += "&amp;";
    else if (c == '"')
      escaped += "&quot;";
    else if (c == '<')
      escaped += "&lt;";
    else if (c == '>')
      escaped += "&gt;";
    else
      escaped += c;
  }
  const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + escaped + "\">";

  std::string lower(html);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Searching a lowercased copy of the same length lets its offsets cut the original text. The
  // following character must be '>' or whitespace, so "<header" is skipped and "<head lang=x>"
  // accepted; the meta then goes right after that tag's '>'.
  for (std::size_t pos = lower.find("<head"); pos != std::string::npos; pos = lower.find("<head", pos + 5)) {
    const std::size_t after = pos + 5;
    if (after < lower.size() &&
        (lower[after] == '>' || std::isspace(static_cast<unsigned char>(lower[after])))) {
      const std::size_t close = lower.find('>', after);
      // An unterminated head tag ends the search and falls through to the doctype placement.
      if (close == std::string::npos) break;
      std::string out(html.substr(0, close + 1));
      out += meta;
      out.append(html.substr(close + 1));
      return out;
    }
  }
  // No <head>: after the doctype (a document must keep it first), else first.
  std::size_t start = 0;
  while (start < lower.size() && std::isspace(static_cast<unsigned char>(lower[start]))) ++start;
  std::size_t insert_at = 0;
  // For "  <!DOCTYPE html><p>" the meta lands after the doctype's '>'. An unterminated doctype
  // puts it at offset 0.
  if (lower.compare(start, 9, "<!doctype") == 0) {
    const std::size_t close = lower.find('>', start);
    insert_at = close == std::string::npos ? 0 : close + 1;
  }
  std::string out(html.substr(0, insert_at));
  out += meta;
  out.append(html.substr(insert_at));
  return out;
}

}  // namespace quorvel::context
