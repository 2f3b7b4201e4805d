#include "platform/audio/backend_selection.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/audio/synthetic_backend.h"

namespace quorvel::audio {
namespace {
std::mutex factory_mutex;
AudioBackendFactory& system_factory() {
  static AudioBackendFactory factory;
  return factory;
}
}  // namespace

void register_system_audio_backend(AudioBackendFactory factory) {
  std::lock_guard lock(factory_mutex);
  system_factory() = std::move(factory);
}

std::shared_ptr<AudioBackend> audio_backend_from_environment(std::shared_ptr<EngineClock> clock) {
  const char* choice = std::getenv("QUORVEL_AUDIO_BACKEND");
  if (choice && std::string_view(choice) == "synthetic") {
    return std::make_shared<SyntheticAudioBackend>(std::move(clock), default_synthetic_script());
  }
  std::lock_guard lock(factory_mutex);
  if (system_factory()) {
    if (auto backend = system_factory()()) return backend;
  }
  return std::make_shared<NoDeviceBackend>();
}

}  // namespace quorvel::audio
