// The perfect-hash index over the bundle's paths: made once at build time by
// tools/bundle_assets, read by every lookup. A path hashes (with the index's
// 64-bit key) to a bucket and two values; the bucket's displacement pair turns
// them into the one slot that can hold the path, whose entry is then compared
// in full. Pure functions, callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quorvel::context {

struct Displacement {
  std::uint32_t d1 = 0;
  std::uint32_t d2 = 0;
};

// The three values a path hashes to under a key.
struct PathHashes {
  std::uint32_t g = 0;
  std::uint32_t f1 = 0;
  std::uint32_t f2 = 0;
};

PathHashes hash_path(std::uint64_t key, std::string_view path);

// The slot of `path` in a table of `len` entries, or none for an empty table
// (or an index whose displacement list does not fit the table).
std::optional<std::size_t> index_slot(std::uint64_t key, std::span<const Displacement> displacements,
                                      std::size_t len, std::string_view path);

// Keys per bucket on average; the index has ceil(len / kBucketLoad) buckets.
inline constexpr std::size_t kBucketLoad = 5;

struct BuiltIndex {
  std::uint64_t key = 0;
  std::vector<Displacement> displacements;  // one per bucket
  std::vector<std::size_t> order;           // order[slot] = position of that slot's path in the input
};

// Builds the index over distinct paths. Deterministic: the same paths give the
// same index. None only when the paths are not distinct.
std::optional<BuiltIndex> build_index(std::span<const std::string_view> paths);

}  // namespace quorvel::context
