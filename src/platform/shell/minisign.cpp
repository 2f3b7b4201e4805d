/*
 * Checks minisign signatures with libsodium. lines_of splits the decoded key and signature texts
 * into lines, decode_base64 turns their base64 lines into bytes, and minisign_verify checks the
 * key id, the message signature and the global signature over the trusted comment. Every failure
 * returns the same kSignatureFailed text, whatever its cause.
 */
#include "platform/shell/minisign.h"

#include <sodium.h>

#include <sstream>
#include <vector>

namespace quorvel::shell {
namespace {

// A trailing carriage return is dropped and empty lines are skipped, so the indexes
// minisign_verify uses count only lines with text; a blank line between two lines does not shift
// them.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

}  // namespace

// White space is removed anywhere in the text, not only at its ends. The output buffer gets the
// input's length, which decoded base64 never exceeds, and is then cut to the decoded length.
std::optional<std::string> decode_base64(std::string_view text) {
  if (sodium_init() < 0) return std::nullopt;
  std::string trimmed;
  for (char c : text) {
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') trimmed += c;
  }
  std::string out(trimmed.size(), '\0');
  std::size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), trimmed.data(),
                        trimmed.size(), nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

Status<> minisign_verify(std::string_view public_key_file, std::string_view signature_file,
                         std::string_view message) {
  if (sodium_init() < 0) return Err(std::string(kSignatureFailed));
  const auto key_lines = lines_of(public_key_file);
  const auto sig_lines = lines_of(signature_file);
  if (key_lines.size() < 2 || sig_lines.size() < 4) return Err(std::string(kSignatureFailed));
  const auto key = decode_base64(key_lines[1]);
  const auto sig = decode_base64(sig_lines[1]);
  const auto global = decode_base64(sig_lines[3]);
  constexpr std::string_view kTrusted = "trusted comment: ";
  // The key is 2 algorithm bytes, an 8-byte key id at offset 2 and the public key from offset 10
  // (42 - 10 = 32 bytes). The signature has the same layout with 64 signature bytes (74 - 10).
  if (!key || !sig || !global || key->size() != 42 || sig->size() != 74 || global->size() != 64 ||
      key->substr(0, 2) != "Ed" || sig_lines[2].rfind(kTrusted, 0) != 0) {
    return Err(std::string(kSignatureFailed));
  }
  if (sig->substr(2, 8) != key->substr(2, 8))
    return Err(std::string(kSignatureFailed));  // another key's signature
  const auto* pk = reinterpret_cast<const unsigned char*>(key->data() + 10);
  const auto* signature = reinterpret_cast<const unsigned char*>(sig->data() + 10);

  const std::string algorithm = sig->substr(0, 2);
  int verified = -1;
  // With any algorithm other than these two, verified stays -1 and the check fails. "ED" verifies
  // the 64-byte BLAKE2b digest of the message, not the message itself.
  if (algorithm == "Ed") {
    verified = crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(message.data()),
                                           message.size(), pk);
  } else if (algorithm == "ED") {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(signature, digest, sizeof digest, pk);
  }
  if (verified != 0) return Err(std::string(kSignatureFailed));

  // The global signature covers the 64 signature bytes followed by the comment text after its
  // prefix, so an altered trusted comment fails even when the message signature holds.
  std::string signed_comment(sig->substr(10, 64));
  signed_comment += sig_lines[2].substr(kTrusted.size());
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                  signed_comment.size(), pk) != 0) {
    return Err(std::string(kSignatureFailed));
  }
  return {};
}

}  // namespace quorvel::shell
