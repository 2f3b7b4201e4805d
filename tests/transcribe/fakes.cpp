#include "fakes.h"

#include <sodium.h>

#include <fstream>

namespace quorvel::testing {

std::uint8_t generated_byte(std::uint32_t seed, std::uint64_t i) {
  // Mixes the index with the seed in the high bits. The result for index i never depends on
  // earlier bytes, so `generated_bytes(seed, from, count)` agrees with any split of the same
  // range.
  std::uint64_t x = (i + 1) * 0x9E3779B97F4A7C15ull ^ (static_cast<std::uint64_t>(seed) << 32);
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 32;
  return static_cast<std::uint8_t>(x);
}

std::string generated_bytes(std::uint32_t seed, std::uint64_t from, std::uint64_t count) {
  std::string out(count, '\0');
  for (std::uint64_t k = 0; k < count; ++k) out[k] = static_cast<char>(generated_byte(seed, from + k));
  return out;
}

std::string generated_sha256(std::uint32_t seed, std::uint64_t size) {
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  // The last piece is whatever remains. For example, 2.5 MiB hashes as 1, 1 and 0.5 MiB, and size
  // 0 hashes nothing.
  constexpr std::uint64_t kChunk = 1 << 20;
  for (std::uint64_t at = 0; at < size; at += kChunk) {
    std::string piece = generated_bytes(seed, at, std::min(kChunk, size - at));
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

void write_generated(const std::filesystem::path& path, std::uint32_t seed, std::uint64_t count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  constexpr std::uint64_t kChunk = 1 << 20;
  for (std::uint64_t at = 0; at < count; at += kChunk) {
    std::string piece = generated_bytes(seed, at, std::min(kChunk, count - at));
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
}

void FakeModelServer::add_file(std::string url, std::uint32_t seed, std::uint64_t size) {
  files_[std::move(url)] = File{seed, size};
}

Result<HttpResponse, HttpError> FakeModelServer::send(const HttpRequest& request) {
  SeenRequest seen{request.url, std::nullopt, request.connect_timeout};
  for (const auto& [name, value] : request.headers) {
    if (name == "Range") seen.range = value;
  }
  requests_.push_back(seen);
  // With no scripts queued, the request is served with default script settings.
  ServeScript s;
  if (!scripts_.empty()) {
    s = scripts_.front();
    scripts_.pop_front();
  }

  auto file = files_.find(request.url);
  long status = 200;
  std::uint64_t from = 0;
  // Status precedence is: a scripted status, then 404 for an unknown URL, then for a Range request
  // either 206 or, when the offset is at or past the size, 416.
  if (s.status) {
    status = *s.status;
  } else if (file == files_.end()) {
    status = 404;
  } else if (seen.range && !s.ignore_range) {
    // "bytes={from}-"
    from = std::stoull(seen.range->substr(6));
    status = from >= file->second.size ? 416 : 206;
  }
  HttpResponse response;
  response.status = status;
  // `on_head` may refuse the body. The response then comes back with its status and no error.
  if (request.on_head && !request.on_head(status, response.headers)) return response;
  if (status < 200 || status > 299) return response;

  // `short_by` and `extra_bytes` move the end, so a script can send fewer or more bytes than the
  // file holds.
  const std::uint64_t end = file->second.size - s.short_by + s.extra_bytes;
  std::uint64_t sent = 0;
  for (std::uint64_t at = from; at < end;) {
    std::uint64_t n = std::min<std::uint64_t>(piece_bytes, end - at);
    // `fail_after` caps the bytes sent in this response, counted from the range start. For
    // example, with 65536-byte pieces and a cap of 100000, the fake sends 65536, then 34464, then
    // reports a reset.
    if (s.fail_after && sent + n > *s.fail_after) n = *s.fail_after - sent;
    if (n > 0) {
      std::string piece = generated_bytes(file->second.seed, at, n);
      // A receiver that returns false gets an `Aborted` error, not the `Other` reset.
      if (!request.on_body(piece))
        return Err(HttpError{HttpError::Kind::Aborted, "transfer aborted by receiver"});
      at += n;
      sent += n;
      if (after_piece) after_piece(sent);
    }
    if (s.fail_after && sent >= *s.fail_after) {
      return Err(HttpError{HttpError::Kind::Other, "connection reset by peer"});
    }
  }
  return response;
}

}  // namespace quorvel::testing
