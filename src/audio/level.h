// AudioLevel: one reading of the level meter, made by the engine worker from
// each mixed 20 ms block and read by get_audio_level. Plain value type; the
// engine keeps it behind its own lock.
#pragma once

#include <cstdint>
#include <span>

#include "base/json.h"

namespace quorvel::audio {

inline constexpr float CLIP_THRESHOLD = 0.95f;

struct AudioLevel {
  bool is_clipping = false;
  std::uint8_t level = 0;  // RMS of the last block, 0..255
  std::uint8_t peak = 0;   // largest magnitude of the last block, 0..255
  bool operator==(const AudioLevel&) const = default;
};

// The reading of one non-empty block: RMS and peak scaled by 255, clamped and
// truncated; NaN samples are skipped for the peak.
AudioLevel measure_block(std::span<const float> block);

// {"level", "peak", "isClipping"}
Json to_json(const AudioLevel& level);

}  // namespace quorvel::audio
