/*
 * Looks up bundle entries through the perfect-hash index and inflates their brotli bodies on
 * demand, so each get decompresses afresh. csp_hashes uses a second index, over HTML documents
 * only, to find a document's own hashes and then appends the hashes shared by every document.
 */
#include "context/asset_table.h"

#include <brotli/decode.h>

#include <memory>

namespace quorvel::context {

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> compressed) {
  // The unique_ptr releases the decoder on every return path.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(compressed.size());
  constexpr std::size_t kBlock = 4096;
  std::uint8_t block[kBlock];
  const std::uint8_t* next_in = compressed.data();
  std::size_t avail_in = compressed.size();
  for (;;) {
    std::uint8_t* next_out = block;
    std::size_t avail_out = kBlock;
    const BrotliDecoderResult r =
        BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // Bytes written in this pass are kept whatever the result, since the output is taken before
    // the status is checked.
    out.insert(out.end(), block, next_out);
    if (r == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes after the end of the stream mean the body is not one brotli stream.
      if (avail_in != 0) return std::nullopt;
      return out;
    }
    // A full block only ends this pass; the loop goes on to drain more output from the remaining
    // input.
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // error, or the input ended before the stream did
  }
}

const AssetEntry* AssetRecord::find(std::string_view path) const {
  const auto slot = index_slot(key, displacements, entries.size(), path);
  if (!slot) return nullptr;
  const AssetEntry& entry = entries[*slot];
  // The index gives every path some slot, so the stored path must be compared to reject paths that
  // are not in the bundle.
  return entry.path == path ? &entry : nullptr;
}

std::optional<std::vector<std::uint8_t>> AssetRecord::get(std::string_view path) const {
  const AssetEntry* entry = find(path);
  if (entry == nullptr) return std::nullopt;
  return brotli_decompress(entry->body);
}

std::vector<CspHash> AssetRecord::csp_hashes(std::string_view document_path) const {
  std::vector<CspHash> out;
  if (const auto slot = index_slot(html_key, html_displacements, html_csp_hashes.size(), document_path)) {
    const HtmlCspHashes& doc = html_csp_hashes[*slot];
    if (doc.path == document_path) out.assign(doc.hashes.begin(), doc.hashes.end());
  }
  // Appended even when the document has no entry of its own.
  out.insert(out.end(), script_csp_hashes.begin(), script_csp_hashes.end());
  return out;
}

}  // namespace quorvel::context
