// The engine's mix under delivery jitter, on the scripted backend and the
// hand-moved clock: sources that stall for a moment lose nothing and stay
// aligned; a source that stalls beyond the allowance or dies is silence for
// that time only, and the other source goes on without a gap.
#include <gtest/gtest.h>

#include "audio/durable_file.h"
#include "engine_fixture.h"
#include "ogg_reader.h"
#include "support/tone_gaps.h"

namespace quorvel::audio::testing_engine {
namespace {

constexpr double kMicHz = 500, kSystemHz = 1000;  // multiples of 500: separable envelopes

std::vector<float> decode_file(const std::string& path) {
  auto bytes = read_whole_file(path);
  EXPECT_TRUE(bytes.ok());
  std::vector<std::uint8_t> data(bytes->begin(), bytes->end());
  return testing_ogg::decode_mono16k(testing_ogg::read_ogg(data));
}

std::string describe(const quorvel::testing::ToneGapReport& r) {
  std::string out;
  for (const auto& g : r.gaps)
    out += " " + std::to_string(g.seconds * 1000) + " ms at " + std::to_string(g.at_seconds) + " s;";
  return out;
}

TEST_F(EngineTest, StallsWithinTheAllowanceLeaveNoGapInEitherSource) {
  struct Case {
    const char* name;
    std::vector<SyntheticStall> microphone, system;
    std::optional<double> system_dies_after;
    double longest_microphone_gap;  // seconds (0: none over 5 ms)
  } cases[] = {
      {"short stalls in turn", {{1.0, 0.04}, {3.0, 0.03}}, {{2.0, 0.06}, {3.5, 0.09}}, std::nullopt, 0},
      {"both stall at once", {{2.0, 0.05}}, {{2.01, 0.07}}, std::nullopt, 0},
      {"the system dies: the microphone goes on", {}, {}, 2.005, 0},
      {"a stall beyond the allowance is silence for the rest of it", {{2.0, 0.3}}, {}, std::nullopt, 0.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto script = two_tone_script();
    script.microphone.timeline = {{0, kMicHz, 0.05f}};
    script.microphone.stalls = c.microphone;
    script.system.timeline = {{0, kSystemHz, 0.2f}};
    script.system.stalls = c.system;
    script.system.fail_after_seconds = c.system_dies_after;
    warnings.clear();
    make(script);
    start({AudioSource::Microphone, AudioSource::System}, 2);
    if (c.system_dies_after) {
      run(std::chrono::milliseconds(2000), 3);
      run(std::chrono::milliseconds(20), 2);  // the system capture ends at its next read
      ASSERT_TRUE(warnings.wait_for_pushed(1, std::chrono::seconds(10)));
      EXPECT_EQ(warnings.take_oldest(),
                "System-audio capture failed: Recording error: synthetic device stopped");
      run(std::chrono::milliseconds(2980), 2);
    } else {
      run(std::chrono::seconds(5), 3);
    }
    auto result = engine().stop();
    ASSERT_TRUE(result.ok()) << result.error().display();
    const auto pcm = decode_file(result->data);
    EXPECT_NEAR(static_cast<double>(pcm.size()) / 16000, 5.0, 0.03) << "audio lost or added";
    EXPECT_EQ(result->metadata.duration, 5u);

    const auto mic = quorvel::testing::tone_gaps(pcm, 16000, kMicHz, 0.005);
    const auto system = quorvel::testing::tone_gaps(pcm, 16000, kSystemHz, 0.005);
    EXPECT_GT(mic.to_seconds - mic.from_seconds, 4.0);
    EXPECT_TRUE(system.gaps.empty()) << describe(system);
    if (c.longest_microphone_gap == 0) {
      EXPECT_TRUE(mic.gaps.empty()) << describe(mic);
    } else {
      ASSERT_EQ(mic.gaps.size(), 1u) << describe(mic);
      EXPECT_NEAR(mic.gaps[0].seconds, c.longest_microphone_gap, 0.02);
    }
    std::unique_lock lock(handle->lock());
    engine().cancel();
  }
}

}  // namespace
}  // namespace quorvel::audio::testing_engine
