// The mixer's sum, gain and soft limiter, the sample callbacks and the meter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/level.h"
#include "audio/mixer.h"

namespace quorvel::audio {
namespace {

TEST(MixerTest, MixesWithGainAndLimiter) {
  struct Case {
    const char* name;
    std::vector<float> microphone, system;
    std::vector<float> expected;
  } cases[] = {
      {"microphone over the knee", {0.3f, -0.3f}, {}, {0.99951f, -0.99951f}},
      {"sum under the knee", {0.05f}, {0.2f}, {0.4f}},
      {"only system", {}, {0.5f, 0.25f}, {0.5f, 0.25f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mixer m;
    m.sources[MICROPHONE_KEY] = c.microphone;
    m.sources[SYSTEM_KEY] = c.system;
    auto block = mix_sources(m);
    ASSERT_EQ(block.size(), c.expected.size());
    for (std::size_t i = 0; i < block.size(); ++i) EXPECT_NEAR(block[i], c.expected[i], 1e-5);
  }
}

TEST(MixerTest, ShortestBufferSetsTheBlockAndTheRestWaits) {
  Mixer m;
  m.sources[MICROPHONE_KEY] = std::vector<float>(960, 0.0f);
  m.sources[SYSTEM_KEY] = std::vector<float>(480, 0.1f);
  EXPECT_EQ(mix_sources(m).size(), 480u);
  EXPECT_EQ(m.sources[MICROPHONE_KEY].size(), 480u);
  EXPECT_TRUE(m.sources[SYSTEM_KEY].empty());
  EXPECT_TRUE(m.out.empty());
  EXPECT_EQ(mix_sources(m).size(), 480u);  // the empty one holds nothing back
  EXPECT_TRUE(mix_sources(m).empty());
}

TEST(MixerTest, LimiterIsContinuousBoundedAndKeepsNaN) {
  EXPECT_EQ(soft_limit(0.9f), 0.9f);
  EXPECT_NEAR(soft_limit(0.9000001f), 0.9f, 1e-6);
  EXPECT_LE(soft_limit(1000.0f), 1.0f);
  EXPECT_GE(soft_limit(-1000.0f), -1.0f);
  EXPECT_TRUE(std::isnan(soft_limit(std::numeric_limits<float>::quiet_NaN())));
}

TEST(SampleCallbackTest, AppendsOnlyWhileTheBufferExists) {
  auto shared = std::make_shared<SharedMixer>();
  auto seen = std::make_shared<std::atomic<bool>>(false);
  auto mic = microphone_sample_callback(shared);
  auto sys = system_sample_callback(shared, seen);
  const float quiet[] = {0.0001f, -0.0001f};
  mic(quiet);  // no buffer yet: dropped
  shared->mixer.sources[MICROPHONE_KEY];
  shared->mixer.sources[SYSTEM_KEY];
  mic(quiet);
  sys(quiet);
  EXPECT_EQ(shared->mixer.sources[MICROPHONE_KEY].size(), 2u);
  EXPECT_FALSE(seen->load());  // at the threshold is not above it
  const float loud[] = {0.0f, 0.00011f};
  sys(loud);
  EXPECT_TRUE(seen->load());
  EXPECT_EQ(shared->mixer.sources[SYSTEM_KEY].size(), 4u);
}

TEST(LevelTest, MeterReadings) {
  struct Case {
    const char* name;
    std::vector<float> block;
    AudioLevel expected;
  } cases[] = {
      {"zeros", std::vector<float>(1920, 0.0f), {false, 0, 0}},
      {"peak 0.96 clips", {0.96f, 0.0f}, {true, 173, 244}},
      {"exactly 0.95 does not clip", {0.95f, -0.95f}, {false, 242, 242}},
      {"NaN skipped for the peak", {std::numeric_limits<float>::quiet_NaN(), 0.5f}, {false, 0, 127}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(measure_block(c.block), c.expected);
  }
  EXPECT_EQ(to_json(AudioLevel{true, 1, 2}).dump(), R"({"level":1,"peak":2,"isClipping":true})");
}

}  // namespace
}  // namespace quorvel::audio
