// The capture contract over the synthetic backend, in the formats the
// engine meets: float stereo, 16-bit mono, 44.1 kHz; a recorded sound on its
// microphone, and the WAV files it reads that sound from.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "audio/manual_clock.h"
#include "capture_contract.h"
#include "platform/audio/synthetic_backend.h"
#include "platform/audio/wav_file.h"
#include "support/temp_dir.h"

namespace quorvel::audio::testing_capture {
namespace {

// Each call of the returned factory builds a new manual clock and backend from the default script,
// with the two endpoint formats replaced, so tests share no time or stream state. Time passes only
// when let_time_pass advances that clock.
BackendFactory synthetic(MixFormat microphone, MixFormat system) {
  return [=] {
    auto clock = std::make_shared<ManualClock>();
    SyntheticScript script = default_synthetic_script();
    script.microphone.format = microphone;
    script.system.format = system;
    BackendUnderTest b;
    b.backend = std::make_shared<SyntheticAudioBackend>(clock, script);
    b.let_time_pass = [clock](std::chrono::milliseconds d) { clock->advance(d); };
    return b;
  };
}

// Two format pairs run the whole contract. The first is a 48 kHz mono 16-bit microphone with
// stereo 32-bit system output; the second is a 44.1 kHz stereo 16-bit microphone with six-channel
// 32-bit system output.
INSTANTIATE_TEST_SUITE_P(Synthetic, CaptureContractTest,
                         ::testing::Values(synthetic({48000, 1, 16}, {48000, 2, 32}),
                                           synthetic({44100, 2, 16}, {44100, 6, 32})));

TEST(SyntheticBackendTest, MissingDeviceIsDeviceNotFound) {
  auto clock = std::make_shared<ManualClock>();
  // A default-constructed script, not the default script, with the microphone marked absent.
  SyntheticScript script;
  script.microphone.present = false;
  SyntheticAudioBackend backend(clock, script);
  auto opened = backend.open_default(EndpointFlow::Capture);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), AudioError::device_not_found());
  EXPECT_FALSE(backend.default_input_device_name().has_value());
}

TEST(SyntheticBackendTest, ARecordedSoundPlaysFromTheStreamsStartAndRepeats) {
  auto clock = std::make_shared<ManualClock>();
  SyntheticScript script = default_synthetic_script();
  // Four float samples at 8000 Hz on the microphone. As 16-bit output, 0.5 becomes 16384, -0.25
  // becomes -8192, and 1.0 is capped at 32767.
  play_on_microphone(script, {0.5f, -0.25f, 0.0f, 1.0f}, 8000);
  SyntheticAudioBackend backend(clock, script);
  clock->advance(std::chrono::milliseconds(7));  // the stream starts later than the backend
  auto stream = std::move(backend.open_default(EndpointFlow::Capture).value());
  EXPECT_EQ(stream->mix_format().sample_rate, 8000u);
  EXPECT_EQ(stream->mix_format().channels, 1u);
  ASSERT_TRUE(stream->start().ok());
  clock->advance(std::chrono::milliseconds(1));  // 8 frames: the sound twice
  const PacketRead read = stream->next_packet();
  ASSERT_EQ(read.kind, PacketRead::Kind::Packet);
  // At 8000 frames per second, the 1 ms advanced after start gives exactly 8 frames; the 7 ms that
  // passed before opening add none.
  ASSERT_EQ(read.packet.frames, 8u);
  std::vector<std::int16_t> got(8);
  // The 16 bytes are 8 mono frames of 2 bytes each.
  std::memcpy(got.data(), read.packet.data.data(), 16);
  EXPECT_EQ(got, (std::vector<std::int16_t>{16384, -8192, 0, 32767, 16384, -8192, 0, 32767}));

  // The system output says nothing while the microphone plays the sound.
  auto system = std::move(backend.open_default(EndpointFlow::RenderLoopback).value());
  ASSERT_TRUE(system->start().ok());
  // After 10 ms the loopback stream yields a packet, and every byte in it is zero.
  clock->advance(std::chrono::milliseconds(10));
  const PacketRead quiet = system->next_packet();
  ASSERT_EQ(quiet.kind, PacketRead::Kind::Packet);
  EXPECT_TRUE(
      std::all_of(quiet.packet.data.begin(), quiet.packet.data.end(), [](std::uint8_t b) { return b == 0; }));
}

// A RIFF/WAVE file with a format chunk (PCM `format`, `bits` wide) and a data chunk.
std::string wav_bytes(std::uint16_t format, std::uint16_t channels, std::uint16_t bits,
                      const std::vector<std::int16_t>& samples, bool with_data = true) {
  std::string out;
  // Little-endian writers: u16 appends the low byte and then the high byte, and u32 appends the
  // low half and then the high half.
  auto u16 = [&](std::uint32_t v) { out.push_back(char(v & 0xff)), out.push_back(char((v >> 8) & 0xff)); };
  auto u32 = [&](std::uint32_t v) { u16(v & 0xffff), u16(v >> 16); };
  // Samples are always written as 16-bit values, so the data size is two bytes per sample whatever
  // bits says.
  const auto data_size = static_cast<std::uint32_t>(samples.size() * 2);
  out += "RIFF";
  u32(36 + (with_data ? 8 + data_size : 0));
  out += "WAVEfmt ";
  // The fmt chunk holds its body size 16, the format tag, channels, a fixed 16000 Hz rate, a byte
  // rate of rate×channels×bits/8 and a block align of channels×bits/8, then bits. For stereo
  // 16-bit that is a byte rate of 64000 and a block align of 4.
  u32(16), u16(format), u16(channels), u32(16000), u32(16000u * channels * bits / 8),
      u16(channels * bits / 8), u16(bits);
  if (with_data) {
    out += "data";
    u32(data_size);
    for (std::int16_t v : samples) u16(static_cast<std::uint16_t>(v));
  }
  return out;
}

TEST(WavFileTest, ReadsSixteenBitPcmAndRefusesWhatItCannotPlay) {
  quorvel::testing::TempDir dir;
  auto write = [&](const std::string& name, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of this statement, before the path is
    // returned and read.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  };
  auto stereo = read_pcm16_wav(write("stereo.wav", wav_bytes(1, 2, 16, {1000, 3000, -32768, -32768})));
  ASSERT_TRUE(stereo.ok()) << stereo.error();
  EXPECT_EQ(stereo->sample_rate, 16000u);
  EXPECT_EQ(stereo->channels, 2u);
  // Stereo frames are averaged and divided by 32768: (1000+3000)/2 = 2000 gives 2000/32768, and
  // (-32768-32768)/2 gives -1.
  EXPECT_EQ(mono_floats(*stereo), (std::vector<float>{2000.0f / 32768, -1.0f}));

  // Format tag 3 is IEEE float in the WAVE format and is refused like 8-bit PCM; the last file has
  // a format chunk but no data chunk.
  const struct {
    const char* name;
    std::string bytes;
    const char* says;
  } refused[] = {
      {"text.wav", "not a sound at all", "is not a WAV file"},
      {"float.wav", wav_bytes(3, 1, 16, {1, 2}), "does not hold 16-bit PCM samples"},
      {"eight.wav", wav_bytes(1, 1, 8, {1, 2}), "does not hold 16-bit PCM samples"},
      {"empty.wav", wav_bytes(1, 1, 16, {}, false), "holds no samples"},
  };
  for (const auto& c : refused) {
    auto read = read_pcm16_wav(write(c.name, c.bytes));
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_NE(read.error().find(c.says), std::string::npos) << c.name << ": " << read.error();
  }
  EXPECT_FALSE(read_pcm16_wav(dir / "missing.wav").ok());
  // A file beyond the size limit is refused before it is read (a sparse file: nothing is written).
  const auto huge = write("huge.wav", wav_bytes(1, 1, 16, {1, 2}));
  // resize_file extends the file past the limit without writing data.
  std::filesystem::resize_file(huge, kMaxWavFileBytes + 1);
  auto too_large = read_pcm16_wav(huge);
  ASSERT_FALSE(too_large.ok());
  EXPECT_NE(too_large.error().find("larger than a test sound may be"), std::string::npos)
      << too_large.error();
}

}  // namespace
}  // namespace quorvel::audio::testing_capture
