// Serving the window's requests from the bundle: path normalisation, the
// fallbacks that boot /index.html for every client-side route, content types
// and the policy of documents.
#include "context/asset_server.h"

#include <gtest/gtest.h>

#include "context/app_context.h"
#include "context_fixture_no_index.h"
#include "context_fixture_site.h"

namespace quorvel::context {
namespace {

TEST(NormalizeRequestPath, DropsSlashesAndDecodes) {
  struct Case {
    const char* request;
    const char* normalized;
  };
  // Slashes are stripped before percent-decoding, so an encoded %2F survives as a leading "/"; a
  // lone % or one followed by non-hex digits is kept as text, and hex case does not matter.
  const Case cases[] = {
      {"", "index.html"},    {"/", "index.html"},     {"/index.html", "index.html"},
      {"/guide/", "guide"},  {"//", "index.html"},  // one trailing, then one leading slash dropped: empty
      {"/a%20b", "a b"},     {"/%2Fetc", "/etc"},     {"/100%", "100%"},
      {"/bad%zz", "bad%zz"}, {"/%c3%BC", "\xc3\xbc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(normalize_request_path(c.request), c.normalized);
  }
  // Candidates in order: the exact path, with .html, as a folder index, and finally the entry
  // document /index.html.
  EXPECT_EQ(lookup_candidates("help"),
            (std::vector<std::string>{"/help", "/help.html", "/help/index.html", "/index.html"}));
}

TEST(ResolveAsset, FallsBackToTheEntryDocument) {
  const AssetRecord& bundle = assets::context_fixture_site();
  struct Case {
    const char* name;
    const char* request;
    const char* served;
  };
  // Lookups stay exact and case-sensitive, so /ROBOTS.TXT, a missing chunk and a path with .. all
  // fall to /index.html rather than an error.
  const Case cases[] = {
      {"root", "/", "/index.html"},
      {"empty", "", "/index.html"},
      {"entry document", "/index.html", "/index.html"},
      {"file", "/assets/app-1a2b3c4d.js", "/assets/app-1a2b3c4d.js"},
      {"source map by path", "/assets/app-1a2b3c4d.js.map", "/assets/app-1a2b3c4d.js.map"},
      {"document without its extension", "/docs", "/docs.html"},
      {"folder with its own index", "/guide", "/guide/index.html"},
      {"folder with a trailing slash", "/guide/", "/guide/index.html"},
      {"route of the page", "/projects/p-1/meetings/m-2", "/index.html"},
      {"page with no file of its name", "/help", "/index.html"},
      {"other letter case", "/ROBOTS.TXT", "/index.html"},
      {"missing chunk", "/assets/missing-00000000.js", "/index.html"},
      {"percent-encoded name", "/files/Q3%20report%20%C3%BC.txt", "/files/Q3 report \xc3\xbc.txt"},
      {"dot segments are only text", "/assets/../robots.txt", "/index.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every request here resolves to something; r->path names the bundle entry actually served.
    const auto r = resolve_asset(bundle, c.request);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->path, c.served);
    // The served body is the decompressed bundle entry, as get returns it.
    EXPECT_EQ(r->body, *bundle.get(c.served));
  }
}

TEST(ResolveAsset, NotFoundWhenEvenTheEntryDocumentIsMissing) {
  const AssetRecord& bundle = assets::context_fixture_no_index();
  // Without /index.html there is no fallback: a real file is served, but the root and any route
  // give nullopt.
  EXPECT_TRUE(resolve_asset(bundle, "/readme.txt").has_value());
  EXPECT_FALSE(resolve_asset(bundle, "/").has_value());
  EXPECT_FALSE(resolve_asset(bundle, "/projects/1").has_value());
}

TEST(ServeAsset, TypesEveryKindOfFile) {
  const AssetRecord& bundle = assets::context_fixture_site();
  // serve goes through the context, which pairs the resolved entry with a content type and, for
  // documents, a policy.
  const AppContext ctx = build_app_context(bundle);
  struct Case {
    const char* request;
    const char* content_type;
  };
  const Case cases[] = {
      {"/", "text/html"},
      {"/assets/app-1a2b3c4d.js", "text/javascript"},
      {"/assets/index-5e6f7a8b.css", "text/css"},
      {"/assets/app-1a2b3c4d.js.map", "application/json"},
      {"/logo.svg", "image/svg+xml"},
      {"/images/icon.png", "image/png"},
      {"/manifest.json", "application/json"},
      {"/robots.txt", "text/plain"},
      {"/empty.txt", "text/plain"},
      {"/data/blob.bin", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    // serve takes the raw request path; normalisation and fallback happen inside it, so "/" comes
    // back as text/html.
    const auto served = ctx.serve(c.request);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->content_type, c.content_type);
  }
}

TEST(ServeAsset, DocumentsCarryThePolicyWithTheirHashes) {
  const AssetRecord& bundle = assets::context_fixture_site();
  const AppContext ctx = build_app_context(bundle);

  const auto script = ctx.serve("/assets/app-1a2b3c4d.js");
  ASSERT_TRUE(script.has_value());
  // Only documents carry a policy; a script is served with none.
  EXPECT_FALSE(script->csp.has_value());

  // A client-side route resolves to /index.html, so that document's hashes are the ones expected.
  const auto index = ctx.serve("/projects/7");
  ASSERT_TRUE(index && index->csp);
  std::string expected_script_src = "script-src 'self'";
  for (const CspHash& h : bundle.csp_hashes("/index.html"))
    expected_script_src += " " + std::string(h.source);
  // The ";" right after the hashes shows nothing else was appended: with no nonce argument, no
  // nonce source appears.
  EXPECT_NE(index->csp->find(expected_script_src + ";"), std::string::npos) << *index->csp;
  EXPECT_EQ(index->csp->find("nonce"), std::string::npos);

  // The second argument is a nonce, appended as 'nonce-abc123' after the hashes.
  const auto docs = ctx.serve("/docs", "abc123");
  ASSERT_TRUE(docs && docs->csp);
  std::string docs_script_src = "script-src 'self'";
  for (const CspHash& h : bundle.csp_hashes("/docs.html")) docs_script_src += " " + std::string(h.source);
  EXPECT_NE(docs->csp->find(docs_script_src + " 'nonce-abc123';"), std::string::npos) << *docs->csp;
  // style-src gets the same nonce after its three configured sources.
  EXPECT_NE(docs->csp->find("style-src 'self' 'unsafe-inline' " + ctx.csp.find("style-src")->sources[2] +
                            " 'nonce-abc123';"),
            std::string::npos);
  // The rest of the policy is the application policy unchanged.
  EXPECT_TRUE(docs->csp->starts_with(ctx.csp.directives[0].name));
  EXPECT_TRUE(docs->csp->ends_with("; worker-src 'self' blob:"));
}

// Exactly the requests that are served as an HTML document under the policy.
TEST(IsBundleDocument, OnlyHtmlDocumentsAndRouteFallbacks) {
  const AssetRecord& bundle = assets::context_fixture_site();
  const AppContext ctx = build_app_context(bundle);
  struct Case {
    const char* request;
    bool document;
  };
  const Case cases[] = {
      {"/", true},
      {"/index.html", true},
      {"/docs", true},
      {"/guide/", true},
      {"/projects/p-1/meetings/m-2", true},
      {"/assets/missing-00000000.js", true},  // falls back to /index.html
      {"/assets/app-1a2b3c4d.js", false},
      {"/assets/app-1a2b3c4d.js.map", false},
      {"/robots.txt", false},
      {"/logo.svg", false},
      {"/data/blob.bin", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    // is_document and serve must agree, so each request is checked by both.
    EXPECT_EQ(ctx.is_document(c.request), c.document);
    const auto served = ctx.serve(c.request);
    ASSERT_TRUE(served.has_value());
    // A document is text/html with the policy; nothing else is text/html.
    EXPECT_EQ(served->csp.has_value(), c.document);
    // Since missing files fall back to the entry document, text/html here always means a document.
    EXPECT_EQ(served->content_type == "text/html", c.document);
  }
}

TEST(WithPolicyMeta, PutsThePolicyFirstInTheHead) {
  struct Case {
    const char* name;
    const char* html;
    const char* expected;
  };
  // Each case places the meta tag differently: right after the first opening head tag (any letter
  // case, attributes allowed), after the doctype when there is no head, else at the very start.
  const Case cases[] = {
      {"head", "<!doctype html><html><head><title>t</title></head></html>",
       "<!doctype html><html><head><meta http-equiv=\"Content-Security-Policy\" content=\"a 'self'; b "
       "&quot;x&quot;\">"
       "<title>t</title></head></html>"},
      {"head with attributes", "<HEAD lang=en><script src=/a.js></script>",
       "<HEAD lang=en><meta http-equiv=\"Content-Security-Policy\" content=\"a 'self'; b "
       "&quot;x&quot;\"><script "
       "src=/a.js></script>"},
      {"header element is not head", "<!DOCTYPE html><header>h</header>",
       "<!DOCTYPE html><meta http-equiv=\"Content-Security-Policy\" content=\"a 'self'; b &quot;x&quot;\">"
       "<header>h</header>"},
      {"no head, no doctype", "<p>x</p>",
       "<meta http-equiv=\"Content-Security-Policy\" content=\"a 'self'; b &quot;x&quot;\"><p>x</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Double quotes in the policy become &quot; inside the content attribute; single quotes stay
    // as they are.
    EXPECT_EQ(with_policy_meta(c.html, "a 'self'; b \"x\""), c.expected);
  }
}

}  // namespace
}  // namespace quorvel::context
