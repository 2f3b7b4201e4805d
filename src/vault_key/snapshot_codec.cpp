/*
 * Serializes named clients into a length-prefixed little-endian layout, seals it with
 * XChaCha20-Poly1305 into a snapshot file, and reverses that. seal_snapshot sizes the plaintext
 * with serialized_size, fills a guarded buffer through Writer, then prepends the header and a
 * random nonce. open_snapshot checks the header and version, authenticates and decrypts into
 * guarded memory, and hands the plaintext to parse, which walks it with Reader. Writer and
 * serialized_size must agree field for field, because Writer has no bounds checks and writes into
 * a buffer of exactly the computed size.
 */
#include "vault_key/snapshot_codec.h"

#include <sodium.h>

#include <cstring>
#include <limits>
#include <optional>

namespace quorvel::vault_key {
namespace {

// Writes the serialized clients into a guarded buffer sized beforehand.
class Writer {
 public:
  explicit Writer(std::span<std::uint8_t> out) : out_(out) {}
  // Writes the low byte first, so 0x01020304 becomes 04 03 02 01. Only the size that
  // serialized_size computed keeps pos_ in range.
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[pos_++] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  // Every byte field is a u32 length followed by the raw bytes. An empty field skips memcpy, so a
  // null data pointer is not handed to it.
  void bytes(std::span<const std::uint8_t> b) {
    u32(static_cast<std::uint32_t>(b.size()));
    if (!b.empty()) std::memcpy(out_.data() + pos_, b.data(), b.size());
    pos_ += b.size();
  }
  void text(const std::string& s) { bytes({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}); }

 private:
  std::span<std::uint8_t> out_;
  std::size_t pos_ = 0;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
  std::optional<std::uint32_t> u32() {
    // pos_ never exceeds the input size, so the subtraction cannot wrap. With fewer than four
    // bytes left the result is none.
    if (in_.size() - pos_ < 4) return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in_[pos_++]) << (8 * i);
    return v;
  }
  std::optional<std::span<const std::uint8_t>> bytes() {
    auto n = u32();
    // A length larger than what remains is rejected before subspan, so a damaged length cannot
    // read past the plaintext.
    if (!n || in_.size() - pos_ < *n) return std::nullopt;
    auto out = in_.subspan(pos_, *n);
    pos_ += *n;
    return out;
  }
  std::optional<std::string> text() {
    auto b = bytes();
    if (!b) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(b->data()), b->size());
  }
  bool at_end() const { return pos_ == in_.size(); }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
};

// Must mirror the Writer calls in seal_snapshot: 4 bytes for the client count, then for each
// client its name field plus its record and secret counts. One client "a" with one 3-byte record
// "k" gives 4 + 13 + 12 = 29.
std::size_t serialized_size(const VaultClients& clients) {
  std::size_t n = 4;
  for (const auto& [name, client] : clients) {
    n += 4 + name.size() + 4 + 4;
    for (const auto& [key, value] : client.records) n += 4 + key.size() + 4 + value.size();
    for (const auto& [where, value] : client.secrets)
      n += 4 + where.first.size() + 4 + where.second.size() + 4 + value.size();
  }
  return n;
}

// Bytes 0 to 7 hold the magic and bytes 8 to 11 the version, low byte first. The same 12 bytes are
// the associated data, so altering either one makes decryption fail.
void header(std::uint8_t out[kSnapshotHeaderSize]) {
  std::memcpy(out, kSnapshotMagic, sizeof kSnapshotMagic);
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<std::uint8_t>(kSnapshotVersion >> (8 * i));
}

// Any short field, or any bytes left after the last client, yields none. A repeated client name
// merges into one entry, and a repeated record key or vault and path pair keeps the last value
// read.
std::optional<VaultClients> parse(std::span<const std::uint8_t> plain) {
  Reader r(plain);
  auto count = r.u32();
  if (!count) return std::nullopt;
  VaultClients clients;
  for (std::uint32_t c = 0; c < *count; ++c) {
    auto name = r.text();
    auto records = r.u32();
    if (!name || !records) return std::nullopt;
    VaultClient& client = clients[*name];
    for (std::uint32_t i = 0; i < *records; ++i) {
      auto key = r.text();
      auto value = r.bytes();
      if (!key || !value) return std::nullopt;
      client.records.insert_or_assign(*key, GuardedBytes(*value));
    }
    auto secrets = r.u32();
    if (!secrets) return std::nullopt;
    for (std::uint32_t i = 0; i < *secrets; ++i) {
      auto vault = r.text();
      auto path = r.text();
      auto value = r.bytes();
      if (!vault || !path || !value) return std::nullopt;
      client.secrets.insert_or_assign({*vault, *path}, GuardedBytes(*value));
    }
  }
  if (!r.at_end()) return std::nullopt;
  return clients;
}

}  // namespace

Result<std::vector<std::uint8_t>> seal_snapshot(const VaultClients& clients,
                                                std::span<const std::uint8_t> key, RandomSource& random) {
  if (!sodium_ready()) return Err(std::string("Cryptography library unavailable"));
  if (key.size() != crypto_aead_xchacha20poly1305_ietf_KEYBYTES) return Err(std::string("Invalid vault key"));
  const std::size_t plain_size = serialized_size(clients);
  // Totals above the u32 range are refused. Every single field and count is then small enough for
  // its u32 length.
  if (plain_size > std::numeric_limits<std::uint32_t>::max()) return Err(std::string("Vault too large"));

  GuardedBytes plain(plain_size);
  Writer w(plain.span());
  w.u32(static_cast<std::uint32_t>(clients.size()));
  for (const auto& [name, client] : clients) {
    w.text(name);
    w.u32(static_cast<std::uint32_t>(client.records.size()));
    for (const auto& [record, value] : client.records) {
      w.text(record);
      w.bytes(value.span());
    }
    w.u32(static_cast<std::uint32_t>(client.secrets.size()));
    for (const auto& [where, value] : client.secrets) {
      w.text(where.first);
      w.text(where.second);
      w.bytes(value.span());
    }
  }

  // Sized as header + nonce + plaintext + tag, for example 12 + 24 + 29 + 16 = 81 bytes. The
  // ciphertext goes right after the nonce.
  std::vector<std::uint8_t> file(kSnapshotHeaderSize + kSnapshotNonceSize + plain_size + kSnapshotTagSize);
  header(file.data());
  std::uint8_t* nonce = file.data() + kSnapshotHeaderSize;
  if (auto filled = random.fill({nonce, kSnapshotNonceSize}); !filled)
    return Err("no OS randomness: " + filled.error());
  unsigned long long sealed_size = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kSnapshotNonceSize, &sealed_size, plain.data(),
                                             plain.size(), file.data(), kSnapshotHeaderSize, nullptr, nonce,
                                             key.data());
  file.resize(kSnapshotHeaderSize + kSnapshotNonceSize + sealed_size);
  return file;
}

Result<VaultClients> open_snapshot(std::span<const std::uint8_t> file, std::span<const std::uint8_t> key) {
  if (!sodium_ready()) return Err(std::string("Cryptography library unavailable"));
  if (key.size() != crypto_aead_xchacha20poly1305_ietf_KEYBYTES) return Err(std::string("Invalid vault key"));
  // Anything shorter than header, nonce and tag cannot be a sealed file. Even an empty plaintext
  // gives 52 bytes.
  if (file.size() < kSnapshotHeaderSize + kSnapshotNonceSize + kSnapshotTagSize ||
      std::memcmp(file.data(), kSnapshotMagic, sizeof kSnapshotMagic) != 0) {
    return Err(std::string("Not a vault file"));
  }
  std::uint32_t version = 0;
  for (int i = 0; i < 4; ++i) version |= static_cast<std::uint32_t>(file[8 + i]) << (8 * i);
  if (version != kSnapshotVersion) return Err("Unsupported vault file version: " + std::to_string(version));

  const std::uint8_t* nonce = file.data() + kSnapshotHeaderSize;
  const std::uint8_t* sealed = nonce + kSnapshotNonceSize;
  const std::size_t sealed_size = file.size() - kSnapshotHeaderSize - kSnapshotNonceSize;
  // The length check above leaves at least a tag's worth of ciphertext, so this subtraction cannot
  // wrap.
  GuardedBytes plain(sealed_size - kSnapshotTagSize);
  unsigned long long plain_size = 0;
  // A wrong key and a tampered file both fail authentication here and cannot be told apart.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plain_size, nullptr, sealed, sealed_size,
                                                 file.data(), kSnapshotHeaderSize, nonce, key.data()) != 0) {
    return Err(std::string("Wrong password or damaged vault file"));
  }
  // Only plain_size bytes were written, so parse sees exactly that prefix.
  auto clients = parse(plain.span().first(plain_size));
  if (!clients) return Err(std::string("Damaged vault file"));
  return std::move(*clients);
}

}  // namespace quorvel::vault_key
