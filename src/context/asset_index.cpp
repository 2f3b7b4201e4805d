/*
 * Builds and queries a displacement-based perfect hash over bundle paths. Each path is hashed
 * twice with keyed SipHash-1-3 into a bucket selector g and two values f1 and f2; the bucket's
 * pair (d1, d2) maps them to the slot (d2 + f1*d1 + f2) modulo the path count. try_build places
 * buckets largest first, searching pairs until every member lands in a distinct free slot.
 * build_index retries with new keys when a bucket cannot be placed. index_slot repeats only the
 * lookup half, so build and lookup must share hash_path, displace and bucket_count exactly.
 */
#include "context/asset_index.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace quorvel::context {
namespace {

// SipHash-1-3 over the path bytes: a keyed hash whose output is spread evenly
// enough for the displacement search to succeed quickly.
inline std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// The four 64-bit words of SipHash state; round is one mixing round of add, rotate and xor steps.
struct Sip {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
};

// Message words are read little-endian, eight bytes at a time, with one round per word and three
// finishing rounds.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view data) {
  Sip s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
        k1 ^ 0x7465646279746573ULL};
  const std::size_t n = data.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t m = 0;
    for (int b = 0; b < 8; ++b)
      m |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[i + b])) << (8 * b);
    s.v3 ^= m;
    s.round();
    s.v0 ^= m;
  }
  // The final word carries the length modulo 256 in its top byte plus the 0 to 7 leftover bytes;
  // for an 11-byte path it holds bytes 8 to 10 and 11 << 56.
  std::uint64_t last = static_cast<std::uint64_t>(n & 0xff) << 56;
  for (std::size_t b = 0; i + b < n; ++b)
    last |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[i + b])) << (8 * b);
  s.v3 ^= last;
  s.round();
  s.v0 ^= last;
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

inline std::uint32_t displace(std::uint32_t f1, std::uint32_t f2, std::uint32_t d1, std::uint32_t d2) {
  return d2 + f1 * d1 + f2;  // wrapping arithmetic, as the lookup does it
}

// Rounds up: 12 paths give (12 + 4) / 5 = 3 buckets, and 0 paths give none.
std::size_t bucket_count(std::size_t len) { return (len + kBucketLoad - 1) / kBucketLoad; }

std::optional<BuiltIndex> try_build(std::uint64_t key, std::span<const std::string_view> paths) {
  const std::size_t len = paths.size();
  const std::size_t buckets_len = bucket_count(len);
  std::vector<PathHashes> hashes;
  hashes.reserve(len);
  for (auto p : paths) hashes.push_back(hash_path(key, p));

  std::vector<std::vector<std::size_t>> buckets(buckets_len);
  for (std::size_t i = 0; i < len; ++i) buckets[hashes[i].g % buckets_len].push_back(i);
  std::vector<std::size_t> bucket_order(buckets_len);
  std::iota(bucket_order.begin(), bucket_order.end(), 0);
  // The largest buckets go first, while the table is emptiest; the stable sort keeps ties in
  // bucket order so the result stays deterministic.
  std::stable_sort(bucket_order.begin(), bucket_order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  BuiltIndex out;
  out.key = key;
  out.displacements.assign(buckets_len, {});
  constexpr std::size_t kFree = static_cast<std::size_t>(-1);
  out.order.assign(len, kFree);
  // Slots tried for the current bucket, tagged by generation so a failed try
  // is forgotten without clearing the array.
  std::vector<std::uint64_t> try_map(len, 0);
  std::uint64_t generation = 0;
  std::vector<std::pair<std::size_t, std::size_t>> placed;  // (slot, key index)

  for (std::size_t b : bucket_order) {
    const auto& members = buckets[b];
    if (members.empty()) continue;
    bool done = false;
    // Pairs are tried with d1 outer and d2 inner over [0, len), so the same key and paths always
    // find the same first fitting pair.
    for (std::uint32_t d1 = 0; d1 < len && !done; ++d1) {
      for (std::uint32_t d2 = 0; d2 < len && !done; ++d2) {
        // A new generation voids every mark the previous pair left, without clearing try_map.
        ++generation;
        placed.clear();
        bool fits = true;
        for (std::size_t k : members) {
          const std::size_t slot = displace(hashes[k].f1, hashes[k].f2, d1, d2) % len;
          // A slot fails if an earlier bucket owns it or if another member of this bucket already
          // landed there under this pair.
          if (out.order[slot] != kFree || try_map[slot] == generation) {
            fits = false;
            break;
          }
          try_map[slot] = generation;
          placed.emplace_back(slot, k);
        }
        if (!fits) continue;
        out.displacements[b] = {d1, d2};
        // Slots are committed only after the whole bucket fits, so a failed pair leaves order
        // untouched.
        for (auto [slot, k] : placed) out.order[slot] = k;
        done = true;
      }
    }
    // One bucket that cannot be placed rejects this key; build_index then tries the next key.
    if (!done) return std::nullopt;
  }
  return out;
}

}  // namespace

PathHashes hash_path(std::uint64_t key, std::string_view path) {
  const std::uint64_t a = siphash13(key, 0x0123456789abcdefULL, path);
  const std::uint64_t b = siphash13(key, 0xfedcba9876543210ULL, path);
  // g takes the high half of the first hash, f1 its low half, and f2 the low half of the second
  // hash.
  return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)};
}

std::optional<std::size_t> index_slot(std::uint64_t key, std::span<const Displacement> displacements,
                                      std::size_t len, std::string_view path) {
  // Rejects an empty table, which would otherwise divide by zero, and a displacement list whose
  // length does not match the bucket count.
  if (len == 0 || displacements.size() != bucket_count(len)) return std::nullopt;
  const PathHashes h = hash_path(key, path);
  const Displacement d = displacements[h.g % displacements.size()];
  return displace(h.f1, h.f2, d.d1, d.d2) % len;
}

std::optional<BuiltIndex> build_index(std::span<const std::string_view> paths) {
  // Duplicate paths could never hold distinct slots, so they are rejected before any key is tried.
  if (std::set<std::string_view>(paths.begin(), paths.end()).size() != paths.size()) return std::nullopt;
  // A fixed sequence of keys keeps builds reproducible; the first key almost
  // always works.
  std::uint64_t key = 0x51756f7276656c31ULL;
  // Each further key comes from a fixed linear congruential step, and at most 64 keys are tried.
  for (int attempt = 0; attempt < 64;
       ++attempt, key = key * 6364136223846793005ULL + 1442695040888963407ULL) {
    if (auto built = try_build(key, paths)) return built;
  }
  return std::nullopt;
}

}  // namespace quorvel::context
