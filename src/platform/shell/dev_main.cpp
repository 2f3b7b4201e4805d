// The shell's development executable: the desktop start as the product runs
// it; for the end-to-end suite, the updater's endpoint and key may come from
// QUORVEL_DEV_UPDATER_ENDPOINT / QUORVEL_DEV_UPDATER_PUBKEY (this executable only).
#include <cstdlib>
#include <cstring>

#include "platform/shell/run_desktop_shell.h"

int main(int argc, char** argv) {
  auto config = quorvel::shell::local_shell_config();
  if (const char* endpoint = std::getenv("QUORVEL_DEV_UPDATER_ENDPOINT"); endpoint != nullptr && *endpoint != '\0') {
    config.updater_endpoints = {endpoint};
  }
  if (const char* key = std::getenv("QUORVEL_DEV_UPDATER_PUBKEY"); key != nullptr && *key != '\0') {
    config.updater_pubkey = key;
  }
  return quorvel::shell::run_desktop_with(argc, argv, std::move(config));
}
