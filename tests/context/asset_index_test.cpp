// The perfect-hash index: every path gets its own slot, the lookup agrees with
// the build, and the shape is ceil(n / 5) displacement pairs.
#include "context/asset_index.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quorvel::context {
namespace {

// Makes n distinct paths: three fixed ones, then pairs of a chunk script and its .map; resize
// trims the fixed three when n is below 3, e.g. n = 1 keeps only /index.html.
std::vector<std::string> synthetic_paths(std::size_t n) {
  std::vector<std::string> paths = {"/index.html", "/favicon.ico", "/robots.txt"};
  for (std::size_t i = 0; paths.size() < n; ++i) {
    paths.push_back("/assets/chunk-" + std::to_string(i * 7919 % 100000) + ".js");
    if (paths.size() < n) paths.push_back(paths.back() + ".map");
  }
  paths.resize(n);
  return paths;
}

TEST(AssetIndex, PlacesEveryPathInItsOwnSlot) {
  // 5 and 6 straddle a bucket boundary: (5 + 4) / 5 = 1 pair, while (6 + 4) / 5 = 2.
  for (std::size_t n : {1u, 2u, 5u, 6u, 100u, 648u}) {
    SCOPED_TRACE(n);
    const auto owned = synthetic_paths(n);
    const std::vector<std::string_view> paths(owned.begin(), owned.end());
    const auto index = build_index(paths);
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->displacements.size(), (n + kBucketLoad - 1) / kBucketLoad);  // 648 paths: 130 pairs
    ASSERT_EQ(index->order.size(), n);
    // n distinct entries make order a permutation of the input positions.
    EXPECT_EQ(std::set<std::size_t>(index->order.begin(), index->order.end()).size(), n);
    for (std::size_t slot = 0; slot < n; ++slot) {
      // order[slot] names the input path placed in that slot, so looking it up must return slot:
      // each path maps to exactly its own slot.
      const auto found = index_slot(index->key, index->displacements, n, paths[index->order[slot]]);
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(*found, slot);
    }
  }
}

TEST(AssetIndex, IsDeterministic) {
  const auto owned = synthetic_paths(200);
  const std::vector<std::string_view> paths(owned.begin(), owned.end());
  const auto a = build_index(paths), b = build_index(paths);
  ASSERT_TRUE(a && b);
  // Same input, same key and order: the build draws on no per-run randomness.
  EXPECT_EQ(a->key, b->key);
  EXPECT_EQ(a->order, b->order);
}

TEST(AssetIndex, RefusesDuplicatesAndAnswersNothingForAnEmptyTable) {
  const std::vector<std::string_view> dup = {"/a", "/b", "/a"};
  // Two equal paths can never get separate slots, so the build refuses them.
  EXPECT_FALSE(build_index(dup).has_value());
  const auto empty = build_index({});
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->displacements.empty());
  EXPECT_FALSE(index_slot(empty->key, empty->displacements, 0, "/index.html").has_value());
  // A displacement list that does not fit the table is not trusted.
  const std::vector<Displacement> wrong(3);
  // Five slots call for one pair but three are given, so the lookup answers nothing.
  EXPECT_FALSE(index_slot(1, wrong, 5, "/x").has_value());
}

}  // namespace
}  // namespace quorvel::context
