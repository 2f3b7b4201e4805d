#include "audio/mixer.h"

#include <cmath>

namespace quorvel::audio {

float soft_limit(float x) {
  const float a = std::fabs(x);
  if (!(a > LIMITER_KNEE)) return x;  // also keeps NaN as it is
  const float h = 1.0f - LIMITER_KNEE;
  const float shaped = h * std::tanh((a - LIMITER_KNEE) / h) + LIMITER_KNEE;
  return std::copysign(shaped, x);
}

std::vector<float> mix_sources(Mixer& mixer) {
  std::vector<std::vector<float>*> collected;
  for (auto& [key, buffer] : mixer.sources) {
    if (!buffer.empty()) collected.push_back(&buffer);
  }
  if (collected.empty()) return {};
  std::size_t n = collected.front()->size();
  for (auto* b : collected) n = std::min(n, b->size());

  std::vector<float>& out = mixer.out;
  out.assign(n, 0.0f);
  for (auto& [key, buffer] : mixer.sources) {
    if (buffer.empty()) continue;
    const float gain = key == MICROPHONE_KEY ? MICROPHONE_GAIN : 1.0f;
    for (std::size_t j = 0; j < n; ++j) out[j] = buffer[j] * gain + out[j];
  }
  for (float& x : out) x = soft_limit(x);
  for (auto* b : collected) b->erase(b->begin(), b->begin() + static_cast<std::ptrdiff_t>(n));
  std::vector<float> block;
  block.swap(out);
  return block;
}

namespace {
void append_to(SharedMixer& shared, const char* key, std::span<const float> packet) {
  std::lock_guard guard(shared.lock);
  auto it = shared.mixer.sources.find(key);
  if (it == shared.mixer.sources.end()) return;
  it->second.insert(it->second.end(), packet.begin(), packet.end());
}
}  // namespace

CaptureCallback microphone_sample_callback(std::shared_ptr<SharedMixer> mixer) {
  return [mixer = std::move(mixer)](std::span<const float> packet) { append_to(*mixer, MICROPHONE_KEY, packet); };
}

CaptureCallback system_sample_callback(std::shared_ptr<SharedMixer> mixer,
                                       std::shared_ptr<std::atomic<bool>> signal_seen) {
  return [mixer = std::move(mixer), seen = std::move(signal_seen)](std::span<const float> packet) {
    if (!seen->load(std::memory_order_relaxed)) {
      for (float x : packet) {
        if (std::fabs(x) > SYSTEM_SIGNAL_THRESHOLD) {
          seen->store(true, std::memory_order_relaxed);
          break;
        }
      }
    }
    append_to(*mixer, SYSTEM_KEY, packet);
  };
}

}  // namespace quorvel::audio
