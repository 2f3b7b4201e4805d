/*
 * Uses up the carry first, then decimates whole groups of six straight from the input, then keeps
 * the 0 to 5 leftover samples in the carry.
 */
#include "audio/decimator.h"

namespace quorvel::audio {

void decimate_48k_stereo_to_16k_mono(DecimatorCarry& carry, std::span<const float> input,
                                     std::vector<float>& output) {
  std::size_t pos = 0;
  if (carry.size > 0) {
    while (carry.size < 6 && pos < input.size()) carry.samples[carry.size++] = input[pos++];
    // If the carry is still short, the input is used up and nothing is output; for example, a
    // carry of 4 plus an input of 1 leaves a carry of 5.
    if (carry.size < 6) return;
    output.push_back(decimate_group(carry.samples.data()));
    carry.size = 0;
  }
  const std::size_t groups = (input.size() - pos) / 6;
  output.reserve(output.size() + groups);
  const float* p = input.data() + pos;
  for (std::size_t g = 0; g < groups; ++g, p += 6) output.push_back(decimate_group(p));
  pos += groups * 6;
  while (pos < input.size()) carry.samples[carry.size++] = input[pos++];
}

}  // namespace quorvel::audio
