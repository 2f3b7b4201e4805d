/*
 * Finds where a steady tone drops out in mono audio. Each sample is multiplied by a cosine and a
 * sine at the tone's frequency, and running sums of those products turn every 2 ms window into an
 * amplitude envelope. The envelope's 90th percentile sets the usual level. The examined span runs
 * from the first to the last point above half that level, trimmed by the edge at each end. Inside
 * it, each run below 0.3 of the level that is longer than the limit is reported as a gap.
 */
#include "support/tone_gaps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvel::testing {

ToneGapReport tone_gaps(const std::vector<float>& mono, double rate, double hz, double min_gap_seconds,
                        double edge_seconds) {
  ToneGapReport report;
  // At 48000 Hz this gives 96 samples. With fewer than four windows of audio, the report stays
  // empty and its span stays at 0 to 0.
  const auto window = static_cast<std::size_t>(rate * 0.002);
  if (mono.size() < window * 4) return report;
  // Running sums of the in-phase and quadrature products.
  std::vector<double> si(mono.size() + 1, 0), sq(mono.size() + 1, 0);
  const double w = 2 * std::numbers::pi * hz / rate;
  for (std::size_t n = 0; n < mono.size(); ++n) {
    si[n + 1] = si[n] + mono[n] * std::cos(w * static_cast<double>(n));
    sq[n + 1] = sq[n] + mono[n] * std::sin(w * static_cast<double>(n));
  }
  const std::size_t count = mono.size() - window + 1;
  std::vector<double> envelope(count);
  for (std::size_t n = 0; n < count; ++n) {
    const double i = si[n + window] - si[n], q = sq[n + window] - sq[n];
    // Each window sum is the difference of two prefix sums. The factor 2/window scales the result
    // so that a sine of amplitude A over whole cycles reads about A.
    envelope[n] = 2 * std::sqrt(i * i + q * q) / static_cast<double>(window);
  }
  // The usual level: the envelope's 90th percentile (the tone sounds most of the time).
  std::vector<double> sorted = envelope;
  // A partial sort is enough to find one rank. For example, count 1000 picks index 900.
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(count * 9 / 10),
                   sorted.end());
  const double level = sorted[count * 9 / 10];
  // Silence or all-zero input has no usual level, so no span is reported.
  if (level <= 0) return report;
  std::size_t first = count, last = 0;
  for (std::size_t n = 0; n < count; ++n) {
    if (envelope[n] > 0.5 * level) {
      first = std::min(first, n);
      last = n;
    }
  }
  const auto edge = static_cast<std::size_t>(edge_seconds * rate);
  // Either nothing rose above half the level, or the sounding stretch is no longer than both edges
  // together. At 48000 Hz with the default 0.25 s, that is 24000 samples.
  if (first >= count || last < first + 2 * edge) return report;
  const std::size_t from = first + edge, to = last - edge;
  report.from_seconds = static_cast<double>(from) / rate;
  report.to_seconds = static_cast<double>(to) / rate;
  const auto min_gap = static_cast<std::size_t>(min_gap_seconds * rate);
  std::size_t run = 0;
  for (std::size_t n = from; n <= to; ++n) {
    const bool quiet = envelope[n] < 0.3 * level;
    if (quiet) ++run;
    // A run closes when sound returns or at the span's last point. When the run ends quiet at
    // `to`, that sample belongs to the run, so its start is n+1-run.
    if ((!quiet || n == to) && run > 0) {
      // A run must be strictly longer than the limit to count as a gap.
      if (run > min_gap) {
        const std::size_t start = (quiet ? n + 1 : n) - run;
        report.gaps.push_back({static_cast<double>(start) / rate, static_cast<double>(run) / rate});
      }
      run = 0;
    }
  }
  return report;
}

}  // namespace quorvel::testing
