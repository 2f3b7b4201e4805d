// The parts of a command row that are not plain data: the call key of a
// plugin row, and the wiping of secret arguments.
#include "commands/command.h"

#include <sodium.h>

namespace quorvel::commands {

std::string Command::key() const {
  if (plugin.empty()) return std::string(name);
  return "plugin:" + std::string(plugin) + "|" + std::string(name);
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    if (!bytes_.empty()) sodium_memzero(bytes_.data(), bytes_.size());
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

SecretBytes::~SecretBytes() {
  if (!bytes_.empty()) sodium_memzero(bytes_.data(), bytes_.size());
}

}  // namespace quorvel::commands
