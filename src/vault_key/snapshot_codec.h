// The secret store's snapshot format. A file is a 12-byte header ("QRVLSNAP"
// and the format version as little-endian u32), a 24-byte random nonce, and
// the XChaCha20-Poly1305 (IETF) sealing of the serialized clients under the
// 32-byte snapshot key, with the header as associated data. The plaintext
// only ever exists in guarded memory. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "vault_key/guarded_bytes.h"
#include "vault_key/random_source.h"

namespace quorvel::vault_key {

inline constexpr std::uint8_t kSnapshotMagic[8] = {'Q', 'R', 'V', 'L', 'S', 'N', 'A', 'P'};
inline constexpr std::uint32_t kSnapshotVersion = 1;
inline constexpr std::size_t kSnapshotHeaderSize = 12;
inline constexpr std::size_t kSnapshotNonceSize = 24;
inline constexpr std::size_t kSnapshotTagSize = 16;

// One named client of a snapshot: its record store, and the write-only secrets
// saved into its vaults (by vault name and record path).
struct VaultClient {
  std::map<std::string, GuardedBytes> records;
  std::map<std::pair<std::string, std::string>, GuardedBytes> secrets;
};
using VaultClients = std::map<std::string, VaultClient>;

// The file's bytes for `clients` under `key` (32 bytes), with a fresh nonce.
Result<std::vector<std::uint8_t>> seal_snapshot(const VaultClients& clients,
                                                std::span<const std::uint8_t> key, RandomSource& random);

// The clients of a snapshot file. Errors: "Not a vault file",
// "Unsupported vault file version: {n}", "Wrong password or damaged vault file",
// "Damaged vault file".
Result<VaultClients> open_snapshot(std::span<const std::uint8_t> file, std::span<const std::uint8_t> key);

}  // namespace quorvel::vault_key
