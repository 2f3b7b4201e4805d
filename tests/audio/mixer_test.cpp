// The mixer's sum, gain and soft limiter, the sample callbacks and the meter.
#include "audio/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/level.h"

namespace quorvel::audio {
namespace {

// A buffer as a capture leaves it: delivering when it ever held samples.
void set_source(Mixer& m, const char* key, std::vector<float> samples) {
  SourceBuffer& b = m.sources[key];
  b.delivered = !samples.empty();
  b.samples = std::move(samples);
}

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
    set_source(m, MICROPHONE_KEY, c.microphone);
    set_source(m, SYSTEM_KEY, c.system);
    auto block = mix_sources(m);
    ASSERT_EQ(block.size(), c.expected.size());
    for (std::size_t i = 0; i < block.size(); ++i) EXPECT_NEAR(block[i], c.expected[i], 1e-5);
  }
}

TEST(MixerTest, ShortestBufferSetsTheBlockAndTheRestWaits) {
  Mixer m;
  set_source(m, MICROPHONE_KEY, std::vector<float>(960, 0.0f));
  set_source(m, SYSTEM_KEY, std::vector<float>(480, 0.1f));
  EXPECT_EQ(mix_sources(m).size(), 480u);
  EXPECT_EQ(m.sources[MICROPHONE_KEY].samples.size(), 480u);
  EXPECT_TRUE(m.sources[SYSTEM_KEY].samples.empty());
  EXPECT_TRUE(m.out.empty());
  // The system is only late: the microphone waits for it.
  EXPECT_TRUE(mix_sources(m).empty());
  EXPECT_EQ(flush_sources(m).size(), 480u);  // at the end nothing more is coming
  EXPECT_TRUE(mix_sources(m).empty());
}

// The jitter rule, tick by tick: a tick waits for a lagging source while the
// other holds at most the allowance more; beyond it the lagging source is
// silence, and its late samples for that time are dropped when they come.
TEST(MixerTest, WaitsForALaggingSourceUpToTheAllowance) {
  constexpr std::size_t A = MIX_JITTER_ALLOWANCE_SAMPLES;
  constexpr std::size_t TICK = 1920;  // 20 ms
  struct Step {
    std::size_t microphone, system;  // samples each delivers before the tick
    std::size_t block;               // samples mixed at the tick
    std::size_t microphone_left, system_left;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"both in step", {{TICK, TICK, TICK, 0, 0}, {TICK, TICK, TICK, 0, 0}}},
      {"the system late by 40 ms, then catching up",
       {{TICK, TICK, TICK, 0, 0},
        {TICK, 0, 0, TICK, 0},
        {TICK, 0, 0, 2 * TICK, 0},
        {TICK, 3 * TICK, 3 * TICK, 0, 0}}},
      {"the system late up to the allowance", {{TICK, TICK, TICK, 0, 0}, {A, 0, 0, A, 0}, {0, A, A, 0, 0}}},
      {"the system gone: silence beyond the allowance",
       {{TICK, TICK, TICK, 0, 0}, {A + TICK, 0, TICK, A, 0}, {TICK, 0, TICK, A, 0}}},
      {"the system late beyond the allowance: its late samples for the silence go",
       // 2 ticks were mixed as its silence; its backlog's first 2 ticks are dropped.
       {{TICK, TICK, TICK, 0, 0},
        {A, 0, 0, A, 0},
        {TICK, 0, TICK, A, 0},
        {TICK, 0, TICK, A, 0},
        {TICK, A + 3 * TICK, A + TICK, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mixer m;
    register_source(m, MICROPHONE_KEY);
    register_source(m, SYSTEM_KEY);
    int tick = 0;
    for (const auto& step : c.steps) {
      SCOPED_TRACE(tick++);
      append_samples(m, MICROPHONE_KEY, std::vector<float>(step.microphone, 0.01f));
      append_samples(m, SYSTEM_KEY, std::vector<float>(step.system, 0.02f));
      EXPECT_EQ(mix_sources(m).size(), step.block);
      EXPECT_EQ(m.sources[MICROPHONE_KEY].samples.size(), step.microphone_left);
      EXPECT_EQ(m.sources[SYSTEM_KEY].samples.size(), step.system_left);
    }
  }
}

// A source that has not delivered since it was registered or restarted is
// not waited for; once it delivers, it is.
TEST(MixerTest, ASourceIsWaitedForOnlyOnceItDelivers) {
  Mixer m;
  register_source(m, MICROPHONE_KEY);
  register_source(m, SYSTEM_KEY);
  append_samples(m, MICROPHONE_KEY, std::vector<float>(1920, 0.1f));
  EXPECT_EQ(mix_sources(m).size(), 1920u);  // the system has not started: not waited for
  append_samples(m, SYSTEM_KEY, std::vector<float>(480, 0.5f));
  append_samples(m, MICROPHONE_KEY, std::vector<float>(1920, 0.1f));
  auto block = mix_sources(m);
  ASSERT_EQ(block.size(), 480u);
  EXPECT_NEAR(block[0], 0.9f, 1e-6);    // both: 0.1 x 4 + 0.5
  EXPECT_TRUE(mix_sources(m).empty());  // now the system is waited for
  restart_source(m, MICROPHONE_KEY);    // a new microphone capture
  append_samples(m, SYSTEM_KEY, std::vector<float>(3840, 0.5f));
  EXPECT_EQ(mix_sources(m).size(), 3840u);  // the restarting microphone holds nothing back
  EXPECT_TRUE(m.sources[MICROPHONE_KEY].samples.empty());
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
  register_source(shared->mixer, MICROPHONE_KEY);
  register_source(shared->mixer, SYSTEM_KEY);
  mic(quiet);
  sys(quiet);
  EXPECT_EQ(shared->mixer.sources[MICROPHONE_KEY].samples.size(), 2u);
  EXPECT_FALSE(seen->load());  // at the threshold is not above it
  const float loud[] = {0.0f, 0.00011f};
  sys(loud);
  EXPECT_TRUE(seen->load());
  EXPECT_EQ(shared->mixer.sources[SYSTEM_KEY].samples.size(), 4u);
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
