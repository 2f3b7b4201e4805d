/*
 * Chooses the Content-Type of a bundle file. content_type first sniffs magic bytes in the first 64
 * bytes of the body, except for .svg files, and otherwise falls back to a short table of lowercase
 * extensions whose default is application/octet-stream. Sniffing wins over the extension, so a PNG
 * stored as "logo.txt" is served as image/png.
 */
#include "context/content_type.h"

#include <cctype>
#include <cstring>

namespace quorvel::context {
namespace {

// False when the span is too short, so a short body never matches a longer signature.
bool starts(std::span<const std::uint8_t> b, std::size_t at, std::initializer_list<int> bytes) {
  if (b.size() < at + bytes.size()) return false;
  std::size_t i = at;
  for (int v : bytes)
    if (b[i++] != static_cast<std::uint8_t>(v)) return false;
  return true;
}

bool starts(std::span<const std::uint8_t> b, std::size_t at, const char* text) {
  const std::size_t n = std::strlen(text);
  return b.size() >= at + n && std::memcmp(b.data() + at, text, n) == 0;
}

// Only the last path segment counts: "a.b/file" has no extension, "x/LOGO.PNG" gives "png", and
// "name." gives ".", which differs from no extension yet matches no table entry.
std::string lower_extension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext.empty() ? std::string(".") : ext;  // "name." has an (empty) extension
}

}  // namespace

std::optional<std::string> sniff_content_type(std::span<const std::uint8_t> b) {
  if (starts(b, 0, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return "image/png";
  if (starts(b, 0, {0xFF, 0xD8, 0xFF})) return "image/jpeg";
  if (starts(b, 0, "GIF87a") || starts(b, 0, "GIF89a")) return "image/gif";
  // RIFF containers share their first four bytes; the form type at offset 8 tells WebP, WAVE and
  // AVI apart.
  if (starts(b, 0, "RIFF") && starts(b, 8, "WEBP")) return "image/webp";
  if (starts(b, 0, "RIFF") && starts(b, 8, "WAVE")) return "audio/x-wav";
  if (starts(b, 0, "RIFF") && starts(b, 8, "AVI ")) return "video/x-msvideo";
  // The image count in bytes 4 and 5 must be nonzero, which keeps other data starting 00 00 01 00
  // from matching.
  if (starts(b, 0, {0x00, 0x00, 0x01, 0x00}) && b.size() >= 6 && (b[4] | b[5]) != 0)
    return "image/vnd.microsoft.icon";
  // "BM", a file size and four reserved zero bytes: a bitmap, not a text starting "BM".
  if (starts(b, 0, "BM") && starts(b, 6, {0, 0, 0, 0}) && b.size() >= 26) return "image/bmp";
  if (starts(b, 0, "%PDF-")) return "application/pdf";
  if (starts(b, 0, "wOFF")) return "font/woff";
  if (starts(b, 0, "wOF2")) return "font/woff2";
  if (starts(b, 0, {0x00, 0x01, 0x00, 0x00, 0x00})) return "font/ttf";
  if (starts(b, 0, "OTTO")) return "font/otf";
  if (starts(b, 0, {0x00, 'a', 's', 'm'})) return "application/wasm";
  // These files carry "ftyp" at offset 4; the brand at offset 8 picks audio/mp4 or QuickTime, and
  // any other brand is answered as MP4.
  if (starts(b, 4, "ftyp")) {
    if (starts(b, 8, "M4A ")) return "audio/mp4";
    if (starts(b, 8, "qt  ")) return "video/quicktime";
    return "video/mp4";
  }
  if (starts(b, 0, {0x1A, 0x45, 0xDF, 0xA3})) {
    // The search covers at most the first 64 bytes of the body.
    const std::string_view head(reinterpret_cast<const char*>(b.data()), b.size() < 64 ? b.size() : 64);
    return head.find("webm") != std::string_view::npos ? "video/webm" : "video/x-matroska";
  }
  if (starts(b, 0, "OggS")) return "audio/ogg";
  if (starts(b, 0, "fLaC")) return "audio/x-flac";
  if (starts(b, 0, "ID3") || starts(b, 0, {0xFF, 0xFB}) || starts(b, 0, {0xFF, 0xF3}) ||
      starts(b, 0, {0xFF, 0xF2}))
    return "audio/mpeg";
  if (starts(b, 0, {'P', 'K', 0x03, 0x04})) return "application/zip";
  if (starts(b, 0, {0x1F, 0x8B, 0x08})) return "application/gzip";
  return std::nullopt;
}

std::string extension_content_type(std::string_view path) {
  const std::string ext = lower_extension(path);
  // A file without an extension is served as raw bytes.
  if (ext.empty()) return "application/octet-stream";
  if (ext == "css" || ext == "less" || ext == "sass" || ext == "styl") return "text/css";
  if (ext == "csv") return "text/csv";
  if (ext == "html") return "text/html";
  if (ext == "ico") return "image/vnd.microsoft.icon";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "json" || ext == "map") return "application/json";
  if (ext == "jsonld") return "application/ld+json";
  if (ext == "mp4") return "video/mp4";
  if (ext == "bin") return "application/octet-stream";
  if (ext == "rtf") return "application/rtf";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "txt") return "text/plain";
  // Only .html files are documents: anything else served as text/html would
  // open in the window as a page without the application's policy.
  return "application/octet-stream";
}

std::string content_type(std::string_view path, std::span<const std::uint8_t> body) {
  // SVG files skip sniffing, so their extension alone decides, giving image/svg+xml.
  if (lower_extension(path) != "svg") {
    // At most 64 bytes are passed, which covers every offset the sniffer reads.
    if (auto sniffed = sniff_content_type(body.first(body.size() < 64 ? body.size() : 64))) return *sniffed;
  }
  return extension_content_type(path);
}

}  // namespace quorvel::context
