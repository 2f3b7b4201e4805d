// The bundle made by tools/bundle_assets from fixtures/site: every file comes
// back byte for byte, the index finds exactly the paths it holds, and the
// script hashes are those of the files as served.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "context_fixture_no_index.h"
#include "context_fixture_site.h"

namespace quorvel::context {
namespace {

namespace fs = std::filesystem;

// Root of the fixture tree, built from an environment variable that the test run must set.
fs::path fixture_dir() { return fs::path(std::getenv("QUORVEL_SOURCE_DIR")) / "tests/context/fixtures/site"; }

// Whole file as raw bytes; binary mode keeps line endings untouched so comparisons are byte for
// byte.
std::vector<std::uint8_t> read_bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Builds a CSP hash source with libsodium: SHA-256 of the bytes, standard padded base64, wrapped
// as 'sha256-...'. The 32-byte digest encodes to 44 characters, so each result is 8 + 44 + 1 = 53
// long.
std::string sha256_source(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

// Keeps the hash order and also checks that every entry is of the Script kind.
std::vector<std::string> sources(const std::vector<CspHash>& hashes) {
  std::vector<std::string> out;
  for (const CspHash& h : hashes) {
    EXPECT_EQ(h.kind, CspHash::Kind::Script);
    out.emplace_back(h.source);
  }
  return out;
}

TEST(AssetBundle, EveryFixtureFileRoundTripsByteForByte) {
  const AssetRecord& bundle = assets::context_fixture_site();
  std::set<std::string> on_disk;
  for (const auto& e : fs::recursive_directory_iterator(fixture_dir())) {
    if (!e.is_regular_file()) continue;
    // The web path is "/" plus the path relative to the fixture root with forward slashes, so
    // fixture file assets/x.js becomes "/assets/x.js".
    const std::string web_path = "/" + fs::relative(e.path(), fixture_dir()).generic_string();
    on_disk.insert(web_path);
    SCOPED_TRACE(web_path);
    const auto served = bundle.get(web_path);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(*served, read_bytes(e.path()));
  }
  std::set<std::string> in_bundle;
  for (const AssetEntry& entry : bundle.iter()) in_bundle.emplace(entry.path);
  // Set equality rules out extra bundle entries, the size check rules out duplicates, and the
  // index holds ceil(n / 5) displacement pairs, e.g. 12 files give (12 + 4) / 5 = 3.
  EXPECT_EQ(in_bundle, on_disk);
  EXPECT_EQ(bundle.iter().size(), on_disk.size());
  EXPECT_EQ(bundle.displacements.size(), (on_disk.size() + 4) / 5);
}

TEST(AssetBundle, BodiesAreStoredCompressed) {
  const AssetRecord& bundle = assets::context_fixture_site();
  const AssetEntry* map = bundle.find("/assets/app-1a2b3c4d.js.map");
  ASSERT_NE(map, nullptr);
  const auto plain = read_bytes(fixture_dir() / "assets/app-1a2b3c4d.js.map");
  // The stored body differs from the file yet decompresses back to it, so bodies are kept
  // Brotli-compressed.
  EXPECT_NE(std::vector<std::uint8_t>(map->body.begin(), map->body.end()), plain);
  EXPECT_EQ(*brotli_decompress(map->body), plain);
}

TEST(AssetBundle, LookupIsExact) {
  const AssetRecord& bundle = assets::context_fixture_site();
  // get and find match the stored key exactly: no case folding, no added or dropped slash, no
  // .html guess; those belong to the request resolver.
  for (const char* absent : {"/INDEX.HTML", "/Index.html", "index.html", "/index.html/", "/index.htm",
                             "/docs", "/assets/missing-00000000.js", "", "/"}) {
    SCOPED_TRACE(absent);
    EXPECT_FALSE(bundle.get(absent).has_value());
    EXPECT_EQ(bundle.find(absent), nullptr);
  }
  // Keys hold decoded text, here a space and raw UTF-8 bytes, not percent escapes.
  EXPECT_TRUE(bundle.get("/files/Q3 report \xc3\xbc.txt").has_value());
  // An empty file is still an entry: get yields an empty vector, not nullopt.
  EXPECT_EQ(bundle.get("/empty.txt"), std::vector<std::uint8_t>{});
}

TEST(AssetBundle, ScriptHashesAreOfEveryScriptAsServed) {
  const AssetRecord& bundle = assets::context_fixture_site();
  std::set<std::string> expected;
  for (const char* js : {"analytics-loader.js", "assets/app-1a2b3c4d.js", "assets/lazy-9f8e7d6c.js"}) {
    const auto bytes = read_bytes(fixture_dir() / js);
    expected.insert(
        sha256_source(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  }
  const auto scripts = sources({bundle.script_csp_hashes.begin(), bundle.script_csp_hashes.end()});
  // Compared as sets, so only membership is pinned here, not the order of the bundle's script
  // hashes.
  EXPECT_EQ(std::set<std::string>(scripts.begin(), scripts.end()), expected);
  for (const std::string& s : scripts) EXPECT_EQ(s.size(), 53u) << s;

  // /index.html has no inline script: only the bundle's script hashes.
  EXPECT_EQ(sources(bundle.csp_hashes("/index.html")), scripts);
  EXPECT_EQ(sources(bundle.csp_hashes("/not-a-document.html")), scripts);

  // docs.html: its two inline scripts first, in document order, then the bundle's.
  std::vector<std::string> docs = {sha256_source("document.body.dataset.docs = \"1\";"),
                                   sha256_source("\n  console.log(\"second inline\");\n")};
  docs.insert(docs.end(), scripts.begin(), scripts.end());
  EXPECT_EQ(sources(bundle.csp_hashes("/docs.html")), docs);
  EXPECT_EQ(bundle.html_csp_hashes.size(), 3u);  // docs, guide/index, index
}

TEST(AssetBundle, ABundleWithoutScriptsOrDocumentsIsValid) {
  // A fixture of a single plain file, with no scripts and no HTML documents.
  const AssetRecord& bundle = assets::context_fixture_no_index();
  EXPECT_EQ(bundle.iter().size(), 1u);
  EXPECT_TRUE(bundle.script_csp_hashes.empty());
  EXPECT_TRUE(bundle.csp_hashes("/index.html").empty());
  EXPECT_TRUE(bundle.get("/readme.txt").has_value());
  EXPECT_FALSE(bundle.get("/index.html").has_value());
}

TEST(BrotliDecompress, RefusesDamagedStreams) {
  const AssetEntry* blob = assets::context_fixture_site().find("/data/blob.bin");
  ASSERT_NE(blob, nullptr);
  ASSERT_GT(blob->body.size(), 4096u);  // more than one output block
  ASSERT_TRUE(brotli_decompress(blob->body).has_value());

  std::vector<std::uint8_t> body(blob->body.begin(), blob->body.end());
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // A complete stream followed by one extra byte must still be refused, so the decoder checks that
  // the input ends with the stream.
  std::vector<std::uint8_t> trailing = body;
  trailing.push_back(0);
  const Case cases[] = {
      {"truncated",
       std::vector<std::uint8_t>(body.begin(), body.begin() + static_cast<long>(body.size() / 2))},
      {"empty input", {}},
      {"garbage", std::vector<std::uint8_t>(64, 0xFF)},
      {"bytes after the stream", trailing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each damaged input yields nullopt rather than partial output.
    EXPECT_FALSE(brotli_decompress(c.bytes).has_value());
  }
}

}  // namespace
}  // namespace quorvel::context
