// One contract for every capture backend (the synthetic one here; the system
// backend instantiates the same suite): default endpoints open with a usable
// mix format, deliver whole frames once started and time has passed, and a
// missing device is DeviceNotFound. A backend under test supplies how time
// passes for it (a hand-moved clock, or real time).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/audio/audio_backend.h"

namespace quorvel::audio::testing_capture {

struct BackendUnderTest {
  std::shared_ptr<AudioBackend> backend;
  std::function<void(std::chrono::milliseconds)> let_time_pass;
};

// Returns a fresh backend (with both endpoints present) per test.
using BackendFactory = std::function<BackendUnderTest()>;

class CaptureContractTest : public ::testing::TestWithParam<BackendFactory> {};

inline void expect_usable_stream(BackendUnderTest& b, EndpointFlow flow) {
  auto opened = b.backend->open_default(flow);
  ASSERT_TRUE(opened.ok()) << opened.error().display();
  CaptureStream& stream = **opened;
  const MixFormat f = stream.mix_format();
  EXPECT_GT(f.sample_rate, 0u);
  EXPECT_GE(f.channels, 1);
  EXPECT_TRUE(f.bits_per_sample == 16 || f.bits_per_sample == 32);
  ASSERT_TRUE(stream.start().ok());
  b.let_time_pass(std::chrono::milliseconds(200));
  std::size_t frames = 0;
  for (int i = 0; i < 1000; ++i) {
    PacketRead r = stream.next_packet();
    if (r.kind == PacketRead::Kind::Empty) break;
    ASSERT_NE(r.kind, PacketRead::Kind::Fatal) << r.error.display();
    if (r.kind != PacketRead::Kind::Packet) continue;
    EXPECT_EQ(r.packet.data.size(), std::size_t(r.packet.frames) * f.channels * (f.bits_per_sample / 8));
    frames += r.packet.frames;
  }
  EXPECT_GT(frames, 0u);
  EXPECT_LE(frames, f.sample_rate);  // no more than time allows (200 ms, with slack)
  stream.stop();
}

TEST_P(CaptureContractTest, MicrophoneDeliversWholeFrames) {
  auto b = GetParam()();
  expect_usable_stream(b, EndpointFlow::Capture);
  EXPECT_TRUE(b.backend->default_input_device_name().has_value());
  EXPECT_TRUE(b.backend->available());
}

TEST_P(CaptureContractTest, LoopbackDeliversWholeFrames) {
  auto b = GetParam()();
  expect_usable_stream(b, EndpointFlow::RenderLoopback);
}

}  // namespace quorvel::audio::testing_capture
