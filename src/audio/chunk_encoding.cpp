/*
 * Streams a recording's chunk files, then the in-memory tail, through one decimator carry into the
 * encoder, so chunks and tail become one continuous 16 kHz mono stream. A single sample buffer is
 * reused for every file.
 */
#include "audio/chunk_encoding.h"

#include <cstring>

#include "audio/decimator.h"
#include "audio/durable_file.h"
#include "base/log.h"

namespace quorvel::audio {

Result<ChunkEncodeStats, AudioError> encode_chunk_files(const std::vector<std::filesystem::path>& chunks,
                                                        std::span<const float> tail,
                                                        OpusOggEncoder& encoder) {
  ChunkEncodeStats stats;
  // One carry serves the whole call, so a group of three stereo frames split across two chunks, or
  // across the last chunk and the tail, is still decimated as one group.
  DecimatorCarry carry;
  std::vector<float> output;
  std::vector<float> samples;
  for (const auto& path : chunks) {
    // Whole little-endian floats only; a crash may have cut the last one short.
    auto read = read_f32_file(path, samples);
    if (!read) {
      log::logger("quorvel_lib::audio::engine")
          ->error("Skipping unreadable recovery chunk {}: {}", to_utf8_lossy(path.native()), read.error());
      ++stats.unreadable;
      continue;
    }
    output.clear();
    decimate_48k_stereo_to_16k_mono(carry, std::span<const float>(samples.data(), *read), output);
    if (auto st = encoder.push(output); !st) return Err(st.error());
    stats.mono_samples += output.size();
  }
  output.clear();
  decimate_48k_stereo_to_16k_mono(carry, tail, output);
  if (auto st = encoder.push(output); !st) return Err(st.error());
  stats.mono_samples += output.size();
  return stats;
}

}  // namespace quorvel::audio
