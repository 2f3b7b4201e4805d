// minisign signature checks (Ed25519 through libsodium) for update packages.
// The updater's key setting and each manifest signature are the minisign files
// (two lines for a key, four for a signature) encoded in base64 as one line.
// No Qt; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quorvel::shell {

// The text of every failed check.
inline constexpr const char* kSignatureFailed = "The signature verification failed";

// Verifies `message` against the signature file text with the public key file
// text (both already base64-decoded). Checks the key id, the signature (plain
// or pre-hashed with BLAKE2b-512) and the trusted comment's global signature.
Status<> minisign_verify(std::string_view public_key_file, std::string_view signature_file,
                         std::string_view message);

// Standard base64 with padding, surrounding white space ignored; none on bad input.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace quorvel::shell
