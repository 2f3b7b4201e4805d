// The page's files as the shell serves them: lookup_asset() finds a bundle
// file by its web path ("/index.html", "/assets/index-abc.js") and answers its
// bytes and content type. This is the seam for the application context's
// compressed asset bundle; until that lands, the table is the page's build
// output embedded at build time (asset_table.cpp, generated). Any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::shell {

struct Asset {
  std::string bytes;
  std::string content_type;
};

// The file for a request path: exact match, then path + ".html", then
// path + "/index.html", then "/index.html" (the page routes itself).
// None only when the bundle holds no index document either.
std::optional<Asset> lookup_asset(std::string_view path);

namespace detail {
struct EmbeddedFile {
  const char* path;
  const unsigned char* data;
  std::size_t size;
};
extern const EmbeddedFile kEmbeddedFiles[];  // ends with a null path
}  // namespace detail

}  // namespace quorvel::shell
