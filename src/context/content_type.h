// The content type under which the shell serves a bundle file: recognised
// from the file's leading bytes when they name a known binary format (never
// for SVG), otherwise from the path's extension. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::context {

// The type named by the leading bytes (images, fonts, audio, video, archives,
// PDF, WebAssembly), or none when they name nothing known.
std::optional<std::string> sniff_content_type(std::span<const std::uint8_t> head);

// The type of the path's extension (compared without regard to case): .css
// .less .sass .styl "text/css", .csv, .html, .ico, .js .mjs "text/javascript",
// .json and .map (source maps) "application/json", .jsonld, .mp4, .bin, .rtf,
// .svg, .txt; no extension or any other extension "application/octet-stream"
// (only .html is ever "text/html").
std::string extension_content_type(std::string_view path);

// Both together, as the shell serves `body` found at `path`.
std::string content_type(std::string_view path, std::span<const std::uint8_t> body);

}  // namespace quorvel::context
