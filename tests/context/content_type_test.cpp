// Content types: leading bytes first (never for SVG), then the extension.
#include "context/content_type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::context {
namespace {

// Copies the characters of s into the byte vector that content_type takes as the file body. A
// string_view keeps its full size, so embedded NUL bytes are kept.
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(ContentType, ByLeadingBytesThenByExtension) {
  // The length is passed because the literal holds NUL bytes, and the std::string constructor
  // without a length would stop at the first one. ico and mp4 are built the same way. woff2 is
  // built from a plain literal, so its body ends at the first NUL and has only four bytes, and the
  // table still expects font/woff2 for it.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  const std::string ico("\0\0\1\0\1\0\x10\x10", 8);
  const std::string woff2 = "wOF2\0\1\0\0";
  // The literal is split after "\x18" because a hex escape takes every hex digit that follows it,
  // so the "f" of "ftyp" would become part of the escape.
  const std::string mp4(
      "\0\0\0\x18"
      "ftypmp42",
      12);
  struct Case {
    const char* name;
    const char* path;
    std::string body;
    const char* type;
  };
  // Cases the table pins down. Extensions are matched without regard to case. Only the last dot of
  // the final path component counts: "/v1.2/readme" has no extension, and ".js.map" is JSON.
  // Unknown extensions such as .htm and .xml fall back to application/octet-stream even when the
  // body is markup. Recognised bytes override a .txt extension but never a .svg one. A text body
  // whose first letters resemble a bitmap header stays text/plain, and so does an empty body.
  const Case cases[] = {
      {"js", "/assets/index-abc.js", "export {}", "text/javascript"},
      {"mjs", "/x.mjs", "export {}", "text/javascript"},
      {"upper-case extension", "/X.JS", "export {}", "text/javascript"},
      {"css", "/a.css", "body{}", "text/css"},
      {"less", "/a.less", "@x: 1;", "text/css"},
      {"sass", "/a.sass", "a", "text/css"},
      {"styl", "/a.styl", "a", "text/css"},
      {"csv", "/a.csv", "a,b", "text/csv"},
      {"html", "/index.html", "<!doctype html>", "text/html"},
      {"json", "/manifest.json", "{}", "application/json"},
      {"jsonld", "/a.jsonld", "{}", "application/ld+json"},
      {"rtf", "/a.rtf", "{\\rtf1}", "application/rtf"},
      {"txt", "/robots.txt", "User-agent: *", "text/plain"},
      {"bin", "/a.bin", "xyz", "application/octet-stream"},
      {"mp4 by extension", "/a.mp4", "xyz", "video/mp4"},
      {"ico by extension", "/favicon.ico", "xyz", "image/vnd.microsoft.icon"},
      {"svg", "/logo.svg", "<svg/>", "image/svg+xml"},
      {"svg is never sniffed", "/logo.svg", png, "image/svg+xml"},
      {"no extension", "/LICENSE", "text", "application/octet-stream"},
      {"dot only in a folder name", "/v1.2/readme", "text", "application/octet-stream"},
      {"unknown extension", "/sitemap.xml", "<?xml?>", "application/octet-stream"},
      {"unknown extension with markup", "/page.htm", "<html><script>1</script>", "application/octet-stream"},
      {"source map", "/assets/index-abc.js.map", "{\"version\":3}", "application/json"},
      {"png by bytes", "/og.png", png, "image/png"},
      {"bytes win over the extension", "/notes.txt", png, "image/png"},
      {"ico by bytes", "/favicon.ico", ico, "image/vnd.microsoft.icon"},
      {"woff2 by bytes", "/font.woff2", woff2, "font/woff2"},
      {"mp4 by bytes", "/clip", mp4, "video/mp4"},
      {"jpeg by bytes", "/a.jpg", "\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"gif by bytes", "/a.gif", "GIF89a..", "image/gif"},
      {"text starting like a bitmap", "/cars.txt", "BMW and more text here, long enough", "text/plain"},
      {"empty file", "/empty.txt", "", "text/plain"},
  };
  for (const Case& c : cases) {
    // The loop shares a single assertion, so the trace names the failing case in the test output.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(content_type(c.path, bytes(c.body)), c.type);
  }
}

}  // namespace
}  // namespace quorvel::context
