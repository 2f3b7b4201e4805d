// The capture contract over the synthetic backend, in the formats the
// engine meets: float stereo, 16-bit mono, 44.1 kHz.
#include "audio/manual_clock.h"
#include "capture_contract.h"
#include "platform/audio/synthetic_backend.h"

namespace quorvel::audio::testing_capture {
namespace {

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

INSTANTIATE_TEST_SUITE_P(Synthetic, CaptureContractTest,
                         ::testing::Values(synthetic({48000, 1, 16}, {48000, 2, 32}),
                                           synthetic({44100, 2, 16}, {44100, 6, 32})));

TEST(SyntheticBackendTest, MissingDeviceIsDeviceNotFound) {
  auto clock = std::make_shared<ManualClock>();
  SyntheticScript script;
  script.microphone.present = false;
  SyntheticAudioBackend backend(clock, script);
  auto opened = backend.open_default(EndpointFlow::Capture);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), AudioError::device_not_found());
  EXPECT_FALSE(backend.default_input_device_name().has_value());
}

}  // namespace
}  // namespace quorvel::audio::testing_capture
