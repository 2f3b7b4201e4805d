/*
 * Turns a block of mixed samples into a meter reading of RMS level, peak and a clipping flag, both
 * scaled by 255 into a byte, and serializes that reading to JSON.
 */
#include "audio/level.h"

#include <cmath>

namespace quorvel::audio {
namespace {
// Clamps to 0..255 and truncates toward zero; NaN gives 0.
std::uint8_t to_meter_byte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(v);
}
}  // namespace

AudioLevel measure_block(std::span<const float> block) {
  float sumsq = 0.0f;
  float m = 0.0f;
  for (float x : block) {
    sumsq = sumsq + x * x;
    float a = std::fabs(x);
    if (a > m) m = a;  // NaN compares false and is skipped
  }
  AudioLevel out;
  // Strictly above the threshold, so a peak of exactly 0.95 does not count as clipping.
  out.is_clipping = m > CLIP_THRESHOLD;
  const float count = static_cast<float>(block.size());
  // Example: samples 0.5 and -0.5 give an RMS of 0.5, which scales to 127.5 and truncates to 127.
  // An empty block skips the division by zero.
  out.level = block.empty() ? 0 : to_meter_byte(std::sqrt(sumsq / count) * 255.0f);
  out.peak = to_meter_byte(m * 255.0f);
  return out;
}

Json to_json(const AudioLevel& level) {
  Json j = Json::object();
  j["level"] = level.level;
  j["peak"] = level.peak;
  j["isClipping"] = level.is_clipping;
  return j;
}

}  // namespace quorvel::audio
