// The capture's pure conversions and the capture handle's own rules.
#include "audio/capture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "audio/manual_clock.h"
#include "platform/audio/synthetic_backend.h"

namespace quorvel::audio {
namespace {

// Copies the samples' bytes in host byte order, two bytes each, as a raw 16-bit capture buffer
// would hold them.
std::vector<std::uint8_t> bytes_of(const std::vector<std::int16_t>& v) {
  std::vector<std::uint8_t> out(v.size() * 2);
  std::memcpy(out.data(), v.data(), out.size());
  return out;
}

TEST(CaptureConversionTest, ToFloatAndStereo) {
  // -32768 and 16384 divided by 32768 give -1.0 and 0.5; going to stereo then repeats each mono
  // sample into both channels.
  auto mono = convert_to_f32(bytes_of({-32768, 16384}), 2, 1, 16);
  EXPECT_EQ(mono, (std::vector<float>{-1.0f, 0.5f}));
  EXPECT_EQ(to_stereo(mono, 1), (std::vector<float>{-1.0f, -1.0f, 0.5f, 0.5f}));
  const std::vector<float> six = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  // Thirteen values at six channels make two whole frames; the thirteenth value is dropped, and
  // only the first two channels of each frame are kept, giving 1, 2 and 7, 8.
  EXPECT_EQ(to_stereo(six, 6), (std::vector<float>{1, 2, 7, 8}));
  EXPECT_TRUE(to_stereo(six, 0).empty());
  const float f[] = {0.25f, -2.0f};
  std::vector<std::uint8_t> raw(8);
  std::memcpy(raw.data(), f, 8);
  EXPECT_EQ(convert_to_f32(raw, 1, 2, 32), (std::vector<float>{0.25f, -2.0f}));  // no clamping
  EXPECT_TRUE(convert_to_f32(raw, 1, 2, 24).empty());
}

TEST(CaptureConversionTest, ResampleLinear) {
  struct Case {
    const char* name;
    std::size_t frames;
    std::uint32_t from, to;
    std::size_t expected_frames;
  } cases[] = {
      {"44.1 kHz packet", 441, 44100, 48000, 480}, {"same rate", 480, 48000, 48000, 480},
      {"one frame", 1, 44100, 48000, 1},           {"no frames", 0, 44100, 48000, 0},
      {"zero rate copies", 10, 0, 48000, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> in(c.frames * 2);
    // Both channels of frame k hold k, so only the output length matters in this loop.
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = float(i / 2);
    // 441 frames at 44.1 kHz span 10 ms, which is 480 frames at 48 kHz.
    EXPECT_EQ(resample_linear(in, c.from, c.to).size(), c.expected_frames * 2);
  }
  // Halfway between frames at a 1:2 ratio; the end clamps to the last frame.
  const std::vector<float> two = {0, 10, 1, 11};
  // At twice the rate, output frame j reads source position j/2, so 0, 0.5, 1 and 1.5; the last is
  // clamped to source frame 1.
  EXPECT_EQ(resample_linear(two, 24000, 48000), (std::vector<float>{0, 10, 0.5f, 10.5f, 1, 11, 1, 11}));
}

TEST(CaptureHandleTest, SecondStartIsRefusedAndStopWithoutStartSucceeds) {
  auto clock = std::make_shared<ManualClock>();
  auto backend = std::make_shared<SyntheticAudioBackend>(clock, default_synthetic_script());
  AudioWarnings warnings;
  CaptureHandle never(CaptureSource::Microphone, backend, clock, warnings);
  // Stopping a handle that was never started must just return.
  never.stop();
  CaptureHandle handle(CaptureSource::Microphone, backend, clock, warnings);
  std::size_t delivered = 0;
  std::mutex m;
  handle.set_callback([&](std::span<const float> p) {
    std::lock_guard lock(m);
    delivered += p.size();
  });
  ASSERT_TRUE(handle.start().ok());
  EXPECT_EQ(handle.start().error(), AudioError::already_recording());
  // Waits until the capture thread sleeps on the clock, so the advance below is not raced; the
  // second wait shows it drained everything and slept again before stop.
  ASSERT_TRUE(clock->wait_for_sleepers(1));
  clock->advance(std::chrono::milliseconds(100));  // ten packets ready at once: all drained
  ASSERT_TRUE(clock->wait_for_sleepers(1));
  handle.stop();
  // 4800 stereo frames are 100 ms at 48 kHz, two floats per frame.
  EXPECT_EQ(delivered, 4800u * 2);
}

}  // namespace
}  // namespace quorvel::audio
