#include "audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace quorvel::audio {
namespace {

// Whole stereo frames only: counts of samples stay even.
std::size_t whole_frames(std::size_t samples) { return samples - samples % 2; }

// The longest buffer among the delivering sources other than `except`.
std::size_t longest_other(const Mixer& mixer, const SourceBuffer* except) {
  std::size_t longest = 0;
  for (const auto& [key, b] : mixer.sources) {
    if (&b != except && b.delivered) longest = std::max(longest, b.samples.size());
  }
  return longest;
}

// Adds the first `n` samples of every buffer (a shorter one contributes what
// it holds), limits the sum and removes what was used.
std::vector<float> mix_first(Mixer& mixer, std::size_t n) {
  if (n == 0) return {};
  std::vector<float>& out = mixer.out;
  out.assign(n, 0.0f);
  for (auto& [key, b] : mixer.sources) {
    const std::size_t k = std::min(n, b.samples.size());
    const float gain = key == MICROPHONE_KEY ? MICROPHONE_GAIN : 1.0f;
    for (std::size_t j = 0; j < k; ++j) out[j] = b.samples[j] * gain + out[j];
    b.samples.erase(b.samples.begin(), b.samples.begin() + static_cast<std::ptrdiff_t>(k));
  }
  for (float& x : out) x = soft_limit(x);
  std::vector<float> block;
  block.swap(out);
  return block;
}

}  // namespace

float soft_limit(float x) {
  const float a = std::fabs(x);
  if (!(a > LIMITER_KNEE)) return x;  // also keeps NaN as it is
  const float h = 1.0f - LIMITER_KNEE;
  const float shaped = h * std::tanh((a - LIMITER_KNEE) / h) + LIMITER_KNEE;
  return std::copysign(shaped, x);
}

void register_source(Mixer& mixer, const std::string& key) { mixer.sources[key] = SourceBuffer{}; }

void restart_source(Mixer& mixer, const std::string& key) {
  auto it = mixer.sources.find(key);
  if (it == mixer.sources.end()) return;
  it->second.delivered = false;
  it->second.padded = 0;
}

void append_samples(Mixer& mixer, const std::string& key, std::span<const float> packet) {
  auto it = mixer.sources.find(key);
  if (it == mixer.sources.end()) return;
  SourceBuffer& b = it->second;
  if (!packet.empty()) b.delivered = true;  // from now on a tick waits for it
  b.samples.insert(b.samples.end(), packet.begin(), packet.end());
}

std::vector<float> mix_sources(Mixer& mixer) {
  // A source that was mixed as silence and now delivers late: the samples
  // that stand for time already mixed are dropped (up to the silence given),
  // so that it ends where the others end.
  for (auto& [key, b] : mixer.sources) {
    if (!b.delivered || b.padded == 0 || b.samples.empty()) continue;
    const std::size_t others = longest_other(mixer, &b);
    if (b.samples.size() > others) {
      const std::size_t drop = whole_frames(std::min(b.padded, b.samples.size() - others));
      b.samples.erase(b.samples.begin(), b.samples.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    b.padded = 0;
  }

  bool any = false;
  std::size_t shortest = 0, longest = 0;
  for (const auto& [key, b] : mixer.sources) {
    if (!b.delivered) continue;
    shortest = any ? std::min(shortest, b.samples.size()) : b.samples.size();
    longest = std::max(longest, b.samples.size());
    any = true;
  }
  if (!any) return {};
  // As much as every delivering source holds; more only where the others ran
  // ahead of a lagging one by over the allowance (it is then mixed as silence).
  const std::size_t beyond = longest > mixer.jitter_allowance ? longest - mixer.jitter_allowance : 0;
  const std::size_t n = std::max(shortest, beyond);
  for (auto& [key, b] : mixer.sources) {
    if (b.delivered && b.samples.size() < n) b.padded += n - b.samples.size();
  }
  return mix_first(mixer, n);
}

std::vector<float> flush_sources(Mixer& mixer) {
  std::size_t longest = 0;
  for (const auto& [key, b] : mixer.sources) longest = std::max(longest, b.samples.size());
  return mix_first(mixer, longest);
}

CaptureCallback microphone_sample_callback(std::shared_ptr<SharedMixer> mixer) {
  return [mixer = std::move(mixer)](std::span<const float> packet) {
    std::lock_guard guard(mixer->lock);
    append_samples(mixer->mixer, MICROPHONE_KEY, packet);
  };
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
    std::lock_guard guard(mixer->lock);
    append_samples(mixer->mixer, SYSTEM_KEY, packet);
  };
}

}  // namespace quorvel::audio
