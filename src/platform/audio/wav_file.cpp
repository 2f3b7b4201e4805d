/*
 * Loads a RIFF/WAVE file whole into memory, walks its chunks to pull out 16-bit PCM samples, and
 * lets mono_floats average the channels into floats. The format chunk must come before the data
 * chunk. A missing chunk, a non-PCM format or a depth other than 16 bits yields an error text that
 * names the file.
 */
#include "platform/audio/wav_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace quorvel::audio {
namespace {
std::uint32_t u16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return u16_at(b, at) | (u16_at(b, at + 2) << 16);
}
}  // namespace

Result<WavPcm16, std::string> read_pcm16_wav(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return Err("cannot read " + path.string() + ": " + ec.message());
  // The size is checked before reading, so an oversized file is never loaded.
  if (size > kMaxWavFileBytes) return Err(path.string() + " is larger than a test sound may be");
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
      std::memcmp(file.data() + 8, "WAVE", 4) != 0)
    return Err(path.string() + " is not a WAV file");
  WavPcm16 wav;
  bool have_format = false;
  bool have_data = false;
  // Each chunk starts with an 8-byte header: a four-byte tag, then a little-endian length. end
  // clamps a length that runs past the file. The next chunk starts after the body plus one pad
  // byte for odd lengths, so a 3-byte chunk at offset 12 leads to offset 24.
  for (std::size_t at = 12; at + 8 <= file.size();) {
    const std::uint32_t chunk = u32_at(file, at + 4);
    const std::size_t body = at + 8;
    const std::size_t end = std::min<std::size_t>(file.size(), body + chunk);
    if (std::memcmp(&file[at], "fmt ", 4) == 0) {
      if (end - body < 16) return Err(path.string() + " has a short format chunk");
      if (u16_at(file, body) != 1 || u16_at(file, body + 14) != 16)
        return Err(path.string() + " does not hold 16-bit PCM samples");
      wav.channels = static_cast<std::uint16_t>(u16_at(file, body + 2));
      wav.sample_rate = u32_at(file, body + 4);
      have_format = true;
    } else if (std::memcmp(&file[at], "data", 4) == 0 && have_format && wav.channels > 0) {
      // A trailing partial frame is dropped: 10 bytes of stereo give 2 frames, and 8 bytes are
      // copied. A later data chunk replaces an earlier one.
      const std::size_t frames = (end - body) / (2u * wav.channels);
      wav.samples.resize(frames * wav.channels);
      std::memcpy(wav.samples.data(), file.data() + body, wav.samples.size() * 2);
      have_data = true;
    }
    at = body + chunk + (chunk & 1);
  }
  if (!have_format || wav.channels == 0 || wav.sample_rate == 0)
    return Err(path.string() + " has no usable format");
  if (!have_data || wav.samples.empty()) return Err(path.string() + " holds no samples");
  return wav;
}

std::vector<float> mono_floats(const WavPcm16& wav) {
  const std::size_t frames = wav.channels ? wav.samples.size() / wav.channels : 0;
  std::vector<float> mono(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    float sum = 0;
    for (std::uint16_t c = 0; c < wav.channels; ++c) sum += wav.samples[f * wav.channels + c];
    // Dividing by 32768 keeps results in [-1, 1): -32768 maps to -1.0 and 32767 to just under 1.
    // Zero channels give an empty vector.
    mono[f] = sum / static_cast<float>(wav.channels) / 32768.0f;
  }
  return mono;
}

}  // namespace quorvel::audio
