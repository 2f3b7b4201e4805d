// One contract for every capture backend, run over the synthetic backend and
// over a real PulseAudio server: the default input has a name, each flow's
// default endpoint opens, starts, and delivers what sounds at it as whole
// frames of its mix format, and nothing more after stop.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/capture.h"
#include "platform/audio/pulse_backend.h"
#include "platform/audio/synthetic_backend.h"
#include "pulse/pulse_test_support.h"

namespace quorvel::audio {
namespace {

using namespace std::chrono_literals;
using testing_pulse::Playback;

// A harness pairs a backend with a way to make sound at one of its endpoints. skip_reason lets a
// harness skip when its backend cannot run here.
class CaptureHarness {
 public:
  virtual ~CaptureHarness() = default;
  virtual std::optional<std::string> skip_reason() { return std::nullopt; }
  virtual AudioBackend& backend() = 0;
  // From now on for `seconds`, the endpoint of `flow` carries a sine of `hz`.
  virtual void sound(EndpointFlow flow, double hz, double seconds) = 0;
};

class SyntheticHarness final : public CaptureHarness {
 public:
  AudioBackend& backend() override { return backend_; }
  void sound(EndpointFlow flow, double hz, double seconds) override {
    // Seconds since origin_ on clock_, the same clock the backend runs on, so the new tone starts
    // now.
    const double now = std::chrono::duration<double>(clock_->now() - origin_).count();
    backend_.update(flow, [&](SyntheticEndpoint& e) {
      // Capture runs at 44100 Hz mono 16-bit and loopback at 48000 Hz stereo 32-bit. The test
      // therefore covers both sample sizes, down-mixing and resampling.
      e.format = flow == EndpointFlow::Capture ? MixFormat{44100, 1, 16} : MixFormat{48000, 2, 32};
      // The timeline is silent before now, carries the tone from now, and falls silent again after
      // `seconds`.
      e.timeline = {{0, hz, 0.0f}, {now, hz, 0.3f}, {now + seconds, hz, 0.0f}};
    });
  }

 private:
  // Declaration order matters: origin_ and backend_ both read clock_ during initialisation, so
  // clock_ must come first.
  std::shared_ptr<SystemClock> clock_ = std::make_shared<SystemClock>();
  MonoTime origin_ = clock_->now();
  SyntheticAudioBackend backend_{clock_, default_synthetic_script()};
};

class PulseHarness final : public CaptureHarness {
 public:
  std::optional<std::string> skip_reason() override { return testing_pulse::pulse_skip_reason(); }
  AudioBackend& backend() override { return backend_; }
  void sound(EndpointFlow flow, double hz, double seconds) override {
    // The tone is played into pv_mic_sink for the microphone flow and into pv_sink for loopback.
    // Each playback is kept in players_ so it is not ended early.
    players_.push_back(
        std::make_unique<Playback>("", flow == EndpointFlow::Capture ? "pv_mic_sink" : "pv_sink",
                                   testing_pulse::kToneSpec, testing_pulse::tone_bytes(hz, seconds, 0.3f)));
  }
  // The destructor waits for every playback to finish and expects each to end cleanly.
  ~PulseHarness() override {
    for (auto& p : players_) EXPECT_TRUE(p->join().ok());
  }

 private:
  PulseAudioBackend backend_;
  std::vector<std::unique_ptr<Playback>> players_;
};

struct BackendCase {
  const char* name;
  std::unique_ptr<CaptureHarness> (*make)();
  friend void PrintTo(const BackendCase& c, std::ostream* os) { *os << c.name; }
};

class CaptureContractTest : public ::testing::TestWithParam<BackendCase> {
 protected:
  void SetUp() override {
    // A fresh harness is made per test. The test is skipped when the harness reports a reason, for
    // example when no PulseAudio server can be reached.
    harness = GetParam().make();
    if (auto why = harness->skip_reason()) GTEST_SKIP() << *why;
  }
  std::unique_ptr<CaptureHarness> harness;
};

TEST_P(CaptureContractTest, IsAvailableAndNamesTheDefaultInput) {
  EXPECT_TRUE(harness->backend().available());
  auto name = harness->backend().default_input_device_name();
  ASSERT_TRUE(name.has_value());
  EXPECT_FALSE(name->empty());
}

TEST_P(CaptureContractTest, EachFlowDeliversItsSoundAsWholeFrames) {
  struct Flow {
    const char* name;
    EndpointFlow flow;
    double hz;
  };
  for (const Flow& f : {Flow{"microphone", EndpointFlow::Capture, 700},
                        Flow{"loopback", EndpointFlow::RenderLoopback, 1300}}) {
    SCOPED_TRACE(f.name);
    // The sound starts before the stream opens, so the three seconds cover the reads below.
    harness->sound(f.flow, f.hz, 3.0);
    auto opened = harness->backend().open_default(f.flow);
    ASSERT_TRUE(opened.ok()) << opened.error().display();
    CaptureStream& stream = **opened;
    const MixFormat format = stream.mix_format();
    ASSERT_TRUE(format.bits_per_sample == 16 || format.bits_per_sample == 32);
    ASSERT_GT(format.channels, 0);
    ASSERT_GT(format.sample_rate, 0u);
    ASSERT_TRUE(stream.start().ok());

    // Half a second of audio, read every 10 ms as the capture thread does.
    std::vector<float> stereo48k;
    // Five seconds is the bound for collecting half a second of audio.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // 48000 floats are 24000 stereo frames, that is 0.5 s at 48 kHz.
    while (stereo48k.size() < 48000 && std::chrono::steady_clock::now() < deadline) {
      PacketRead read = stream.next_packet();
      ASSERT_NE(read.kind, PacketRead::Kind::Fatal) << read.error.display();
      if (read.kind != PacketRead::Kind::Packet) {
        std::this_thread::sleep_for(CAPTURE_POLL_MS);  // the capture loop's own poll interval
        continue;
      }
      // Each packet holds whole frames only. For example, 441 mono 16-bit frames take 441 * 1 * 16
      // / 8 = 882 bytes.
      ASSERT_EQ(read.packet.data.size(),
                static_cast<std::size_t>(read.packet.frames) * format.channels * format.bits_per_sample / 8);
      auto samples =
          convert_to_f32(read.packet.data, read.packet.frames, format.channels, format.bits_per_sample);
      auto packet = resample_linear(to_stereo(samples, format.channels), format.sample_rate, MIX_SAMPLE_RATE);
      stereo48k.insert(stereo48k.end(), packet.begin(), packet.end());
    }
    ASSERT_GE(stereo48k.size(), 48000u) << "not enough audio within the deadline";
    std::vector<float> left;
    // The last 28800 floats are 14400 frames, the final 0.3 s. Stepping by 2 keeps only the left
    // channel.
    for (std::size_t i = stereo48k.size() - 28800; i < stereo48k.size(); i += 2) left.push_back(stereo48k[i]);
    // At least two analysis windows must be dominated by this flow's tone.
    EXPECT_GE(testing_pulse::windows_dominated_by(left, 48000, f.hz), 2);

    stream.stop();
    // After stop, no further packet may come out.
    EXPECT_NE(stream.next_packet().kind, PacketRead::Kind::Packet);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Backends, CaptureContractTest,
    ::testing::Values(
        BackendCase{"synthetic", [] { return std::unique_ptr<CaptureHarness>(new SyntheticHarness()); }},
        BackendCase{"pulseaudio", [] { return std::unique_ptr<CaptureHarness>(new PulseHarness()); }}),
    [](const ::testing::TestParamInfo<BackendCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::audio
