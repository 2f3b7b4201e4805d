// Gaps of a steady tone in decoded audio: stretches where the tone's envelope
// falls well below its usual level for longer than a limit. The envelope is
// the tone's amplitude by quadrature demodulation over 2 ms; tones that are
// multiples of 500 Hz do not disturb each other's envelope (their cross terms
// complete whole cycles in 2 ms). Used by the recording tests and benchmarks.
#pragma once

#include <cstddef>
#include <vector>

namespace quorvel::testing {

struct ToneGap {
  double at_seconds = 0;
  double seconds = 0;
};

struct ToneGapReport {
  double from_seconds = 0, to_seconds = 0;  // the span examined: where the tone plays
  std::vector<ToneGap> gaps;
};

// The gaps of `hz` (a multiple of 500) in `mono` at `rate` longer than
// `min_gap_seconds`, between the tone's first and last sounding moments
// (less `edge_seconds` at each end, where the recording starts and stops).
ToneGapReport tone_gaps(const std::vector<float>& mono, double rate, double hz, double min_gap_seconds,
                        double edge_seconds = 0.25);

}  // namespace quorvel::testing
