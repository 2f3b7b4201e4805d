// bundle_assets: turns a page build folder into the embedded asset bundle.
//
//   bundle_assets --input <folder> --output-dir <folder> --name <symbol>
//                 [--quality <0..11>] [--jobs <threads>] [--depfile <file>]
//
// Writes <name>.h (the accessor's declaration), <name>.cpp (the table: paths,
// the perfect-hash index, the script hashes of the policy), <name>.S and
// <name>.bin (every file's brotli stream, concatenated, included by the
// assembler).
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "context/asset_index.h"

namespace fs = std::filesystem;
using quorvel::context::build_index;
using quorvel::context::BuiltIndex;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct Options {
  fs::path input;
  fs::path output_dir;
  std::string name;
  int quality = BROTLI_MAX_QUALITY;
  int jobs = 3;
  std::optional<fs::path> depfile;
};

struct File {
  std::string web_path;  // "/assets/index-abc.js"
  fs::path source;
  Bytes compressed;
  std::size_t offset = 0;                  // into the blob
  std::vector<std::string> inline_hashes;  // HTML documents only
};

[[noreturn]] void fail(const std::string& message) {
  // Also called from the compression workers: leave at once, without running
  // exit handlers on other threads' data. Outputs are written through
  // temporary files, so none is left half-written.
  std::fprintf(stderr, "bundle_assets: %s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

std::optional<Options> parse_args(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const char* value = argv[++i];
    if (arg == "--input")
      o.input = value;
    else if (arg == "--output-dir")
      o.output_dir = value;
    else if (arg == "--name")
      o.name = value;
    else if (arg == "--quality")
      o.quality = std::atoi(value);
    else if (arg == "--depfile")
      o.depfile = fs::path(value);
    else if (arg == "--jobs")
      o.jobs = std::atoi(value);
    else
      return std::nullopt;
  }
  if (o.input.empty() || o.output_dir.empty() || o.name.empty()) return std::nullopt;
  for (char c : o.name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return std::nullopt;
  if (o.jobs < 1 || o.jobs > 64) return std::nullopt;
  if (o.quality < BROTLI_MIN_QUALITY || o.quality > BROTLI_MAX_QUALITY) return std::nullopt;
  return o;
}

Bytes read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) fail("cannot read " + p.string());
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Writes `data` to `p` through a temporary file, so a failed run leaves no
// half-written output behind.
void write_file(const fs::path& p, std::string_view data) {
  std::error_code ec;
  const fs::path tmp = p.string() + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!f) fail("cannot write " + tmp.string());
  }
  fs::rename(tmp, p, ec);
  if (ec) fail("cannot replace " + p.string() + ": " + ec.message());
}

Bytes compress(const Bytes& in, int quality) {
  std::size_t out_len = BrotliEncoderMaxCompressedSize(in.size());
  if (out_len == 0) out_len = 16;
  Bytes out(out_len);
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(), in.data(),
                             &out_len, out.data()))
    fail("brotli compression failed");
  out.resize(out_len);
  return out;
}

// "'sha256-<standard base64 with padding>'" of the bytes.
std::string csp_hash(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The text of every inline script element (a script element without a src
// attribute) of an HTML document, in document order.
std::vector<std::string> inline_scripts(std::string_view html) {
  std::vector<std::string> out;
  const std::string low = lower(html);
  std::size_t pos = 0;
  while ((pos = low.find("<script", pos)) != std::string::npos) {
    const std::size_t after_name = pos + 7;
    if (after_name >= low.size()) break;
    const char next = low[after_name];
    if (!(next == '>' || std::isspace(static_cast<unsigned char>(next)) || next == '/')) {
      pos = after_name;
      continue;
    }
    const std::size_t tag_end = low.find('>', after_name);
    if (tag_end == std::string::npos) break;
    const std::string_view attrs = std::string_view(low).substr(after_name, tag_end - after_name);
    bool has_src = false;
    for (std::size_t a = attrs.find("src"); a != std::string_view::npos; a = attrs.find("src", a + 3)) {
      const bool starts_word = a == 0 || std::isspace(static_cast<unsigned char>(attrs[a - 1]));
      std::size_t e = a + 3;
      while (e < attrs.size() && std::isspace(static_cast<unsigned char>(attrs[e]))) ++e;
      if (starts_word && (e == attrs.size() || attrs[e] == '=' || attrs[e] == '/' ||
                          std::isspace(static_cast<unsigned char>(attrs[e])))) {
        has_src = true;
        break;
      }
    }
    const std::size_t body_start = tag_end + 1;
    const std::size_t close = low.find("</script", body_start);
    if (close == std::string::npos) break;
    if (!has_src) out.emplace_back(html.substr(body_start, close - body_start));
    pos = close + 8;
  }
  return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string cpp_string(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f || c == '?') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string displacement_list(const std::vector<quorvel::context::Displacement>& d) {
  std::ostringstream s;
  for (std::size_t i = 0; i < d.size(); ++i)
    s << (i % 8 == 0 ? "\n    " : " ") << "{" << d[i].d1 << "u, " << d[i].d2 << "u},";
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  const auto opts = parse_args(argc, argv);
  if (!opts) {
    std::fprintf(stderr,
                 "usage: bundle_assets --input <folder> --output-dir <folder> --name <symbol> "
                 "[--quality 0-11] [--jobs N] [--depfile <file>]\n");
    return 2;
  }
  if (sodium_init() < 0) fail("libsodium failed to initialise");
  std::error_code ec;
  if (!fs::is_directory(opts->input, ec)) fail("input folder " + opts->input.string() + " does not exist");
  fs::create_directories(opts->output_dir, ec);

  // Walk the build folder (files in a sorted order, so builds are reproducible).
  std::vector<File> files;
  std::vector<fs::path> folders = {opts->input};
  for (auto it = fs::recursive_directory_iterator(opts->input, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory()) {
      folders.push_back(it->path());
      continue;
    }
    if (!it->is_regular_file()) continue;
    File f;
    f.web_path = "/" + fs::relative(it->path(), opts->input).generic_string();
    f.source = it->path();
    files.push_back(std::move(f));
  }
  if (ec) fail("cannot walk " + opts->input.string() + ": " + ec.message());
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.web_path < b.web_path; });

  // Hash and compress on a few threads (quality 11 is slow on a full page
  // build); each file is handled by exactly one worker.
  std::vector<std::string> file_hashes(files.size());
  std::atomic<std::size_t> next_file{0};
  auto worker = [&] {
    for (std::size_t i = next_file++; i < files.size(); i = next_file++) {
      File& f = files[i];
      const Bytes content = read_file(f.source);
      const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
      if (ends_with(f.web_path, ".js") || ends_with(f.web_path, ".mjs")) file_hashes[i] = csp_hash(text);
      if (ends_with(f.web_path, ".html"))
        for (const std::string& script : inline_scripts(text)) f.inline_hashes.push_back(csp_hash(script));
      f.compressed = compress(content, opts->quality);
    }
  };
  std::vector<std::thread> workers;
  for (int t = 1; t < opts->jobs; ++t) workers.emplace_back(worker);
  worker();
  for (std::thread& t : workers) t.join();
  std::vector<std::string> script_hashes;
  for (std::string& h : file_hashes)
    if (!h.empty()) script_hashes.push_back(std::move(h));

  std::vector<std::string_view> paths;
  for (const File& f : files) paths.push_back(f.web_path);
  const std::optional<BuiltIndex> index = build_index(paths);
  if (!index) fail("could not build the path index");

  std::vector<const File*> html_docs;
  for (const File& f : files)
    if (ends_with(f.web_path, ".html")) html_docs.push_back(&f);
  std::vector<std::string_view> html_paths;
  for (const File* f : html_docs) html_paths.push_back(f->web_path);
  const std::optional<BuiltIndex> html_index = build_index(html_paths);
  if (!html_index) fail("could not build the document index");

  // The blob: bodies in index order.
  std::string blob;
  std::vector<const File*> ordered;
  for (std::size_t slot : index->order) ordered.push_back(&files[slot]);
  std::vector<std::size_t> offsets;
  for (const File* f : ordered) {
    offsets.push_back(blob.size());
    blob.append(reinterpret_cast<const char*>(f->compressed.data()), f->compressed.size());
  }

  const std::string& name = opts->name;
  const std::string blob_symbol = "quorvel_asset_blob_" + name;
  const fs::path out = opts->output_dir;

  std::ostringstream h;
  h << "// Generated by bundle_assets; do not edit.\n"
    << "// The page bundle made from " << opts->input.filename().string() << "/: read-only, any thread.\n"
    << "#pragma once\n\n#include \"context/asset_table.h\"\n\n"
    << "namespace quorvel::assets {\nconst quorvel::context::AssetRecord& " << name << "();\n}\n";

  std::ostringstream cpp;
  cpp << "// Generated by bundle_assets; do not edit.\n#include \"" << name
      << ".h\"\n\n#include <cstdint>\n\n"
      << "extern \"C\" const std::uint8_t " << blob_symbol << "[];\n\n"
      << "namespace quorvel::assets {\nnamespace {\nusing namespace quorvel::context;\n";
  if (!ordered.empty()) {
    cpp << "const Displacement kDisplacements[] = {" << displacement_list(index->displacements) << "\n};\n";
    cpp << "const AssetEntry kEntries[] = {\n";
    for (std::size_t i = 0; i < ordered.size(); ++i)
      cpp << "    {" << cpp_string(ordered[i]->web_path) << ", {" << blob_symbol << " + " << offsets[i]
          << ", " << ordered[i]->compressed.size() << "u}},\n";
    cpp << "};\n";
  }
  if (!script_hashes.empty()) {
    cpp << "const CspHash kScriptHashes[] = {\n";
    for (const std::string& s : script_hashes)
      cpp << "    {CspHash::Kind::Script, " << cpp_string(s) << "},\n";
    cpp << "};\n";
  }
  // One hash array per document that has inline scripts.
  std::vector<std::string> doc_hash_arrays(html_docs.size());
  for (std::size_t i = 0; i < html_docs.size(); ++i) {
    if (html_docs[i]->inline_hashes.empty()) continue;
    doc_hash_arrays[i] = "kDocHashes" + std::to_string(i);
    cpp << "const CspHash " << doc_hash_arrays[i] << "[] = {\n";
    for (const std::string& s : html_docs[i]->inline_hashes)
      cpp << "    {CspHash::Kind::Script, " << cpp_string(s) << "},\n";
    cpp << "};\n";
  }
  if (!html_docs.empty()) {
    cpp << "const Displacement kHtmlDisplacements[] = {" << displacement_list(html_index->displacements)
        << "\n};\n";
    cpp << "const HtmlCspHashes kHtmlHashes[] = {\n";
    for (std::size_t slot : html_index->order) {
      cpp << "    {" << cpp_string(html_docs[slot]->web_path) << ", ";
      if (doc_hash_arrays[slot].empty())
        cpp << "{}";
      else
        cpp << "{" << doc_hash_arrays[slot] << "}";
      cpp << "},\n";
    }
    cpp << "};\n";
  }
  cpp << "}  // namespace\n\nconst AssetRecord& " << name << "() {\n  static const AssetRecord record{\n"
      << "      " << index->key << "ULL,\n"
      << "      " << (ordered.empty() ? "{}" : "kDisplacements") << ",\n"
      << "      " << (ordered.empty() ? "{}" : "kEntries") << ",\n"
      << "      " << (script_hashes.empty() ? "{}" : "kScriptHashes") << ",\n"
      << "      " << html_index->key << "ULL,\n"
      << "      " << (html_docs.empty() ? "{}" : "kHtmlDisplacements") << ",\n"
      << "      " << (html_docs.empty() ? "{}" : "kHtmlHashes") << ",\n"
      << "  };\n  return record;\n}\n\n}  // namespace quorvel::assets\n";

  const fs::path bin_path = fs::absolute(out / (name + ".bin"));
  std::ostringstream s;
  s << "/* Generated by bundle_assets; do not edit. */\n"
    << "    .section .rodata\n    .balign 16\n    .globl " << blob_symbol << "\n"
    << "    .hidden " << blob_symbol << "\n    .type " << blob_symbol << ", @object\n"
    << blob_symbol << ":\n    .incbin " << cpp_string(bin_path.string()) << "\n"
    << "    .byte 0\n    .size " << blob_symbol << ", . - " << blob_symbol << "\n"
    << "    .section .note.GNU-stack,\"\",@progbits\n";

  write_file(out / (name + ".bin"), blob);
  write_file(out / (name + ".h"), h.str());
  write_file(out / (name + ".cpp"), cpp.str());
  write_file(out / (name + ".S"), s.str());

  if (opts->depfile) {
    // Make-style depfile: the outputs depend on every file and folder walked
    // (a folder's time changes when a file is added or removed).
    auto escape = [](const std::string& p) {
      std::string e;
      for (char c : p) {
        if (c == ' ' || c == '#') e += '\\';
        if (c == '$') e += '$';
        e += c;
      }
      return e;
    };
    std::ostringstream d;
    d << escape(fs::absolute(out / (name + ".cpp")).string()) << ":";
    for (const File& f : files) d << " \\\n  " << escape(fs::absolute(f.source).string());
    for (const fs::path& p : folders) d << " \\\n  " << escape(fs::absolute(p).string());
    d << "\n";
    write_file(*opts->depfile, d.str());
  }
  std::printf("bundle_assets: %zu files, %zu bytes compressed\n", files.size(), blob.size());
  return 0;
}
