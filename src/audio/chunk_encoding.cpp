#include "audio/chunk_encoding.h"

#include <cstring>

#include "audio/decimator.h"
#include "audio/durable_file.h"
#include "lib/log.h"

namespace quorvel::audio {

Result<ChunkEncodeStats, AudioError> encode_chunk_files(const std::vector<std::filesystem::path>& chunks,
                                                        std::span<const float> tail, OpusOggEncoder& encoder) {
  ChunkEncodeStats stats;
  DecimatorCarry carry;
  std::vector<float> output;
  std::vector<float> samples;
  for (const auto& path : chunks) {
    auto bytes = read_whole_file(path);
    if (!bytes) {
      log::logger("quorvel_lib::audio::engine")
          ->error("Skipping unreadable recovery chunk {}: {}", to_utf8_lossy(path.native()), bytes.error());
      ++stats.unreadable;
      continue;
    }
    // Whole little-endian floats only; a crash may have cut the last one short.
    samples.resize(bytes->size() / 4);
    std::memcpy(samples.data(), bytes->data(), samples.size() * 4);
    bytes->clear();
    bytes->shrink_to_fit();
    output.clear();
    decimate_48k_stereo_to_16k_mono(carry, samples, output);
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
