// Reads the samples of a 16-bit PCM WAV file (the format espeak-ng and sox
// write), so the synthetic backend can play a recorded voice. Files larger
// than `kMaxWavFileBytes` are refused: this serves test sounds, not archives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace quorvel::audio {

inline constexpr std::uintmax_t kMaxWavFileBytes = 64ull * 1024 * 1024;

struct WavPcm16 {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  std::vector<std::int16_t> samples;  // interleaved, frames x channels
};

// The file's format and samples, or a text that says what is wrong with it.
Result<WavPcm16, std::string> read_pcm16_wav(const std::filesystem::path& path);

// The same samples as one channel (the mean of the channels), in [-1, 1].
std::vector<float> mono_floats(const WavPcm16& wav);

}  // namespace quorvel::audio
