// The down-mixing decimator: 48 kHz interleaved stereo to 16 kHz mono, one
// output sample per 6 input samples (3 stereo frames), no other filtering.
// Leftover samples (0..5) wait in a carry for the next call, so a run of
// chunks is treated as one continuous stream. Single-threaded value code.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace quorvel::audio {

struct DecimatorCarry {
  std::array<float, 6> samples{};
  std::size_t size = 0;
};

// The output sample of one group x0..x5 (L0 R0 L1 R1 L2 R2).
inline float decimate_group(const float* x) {
  return (((x[0] + x[1]) * 0.5f + (x[2] + x[3]) * 0.5f) + (x[4] + x[5]) * 0.5f) / 3.0f;
}

// Appends the mono samples made from the carry and `input` to `output`.
void decimate_48k_stereo_to_16k_mono(DecimatorCarry& carry, std::span<const float> input,
                                     std::vector<float>& output);

}  // namespace quorvel::audio
