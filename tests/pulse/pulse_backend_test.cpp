// The PulseAudio backend on its own: what it answers without a server (these
// run everywhere), the start-up check and the backend choice, and the default
// input's name following the server's default source.
#include "platform/audio/pulse_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/audio/backend_selection.h"
#include "platform/audio/engine_env.h"
#include "pulse/pulse_test_support.h"

namespace quorvel::audio {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

constexpr const char* kNoServer = "unix:/nonexistent/quorvel-test/native";

TEST(PulseBackendTest, WithoutAServerEveryCallFailsAtOnceWithTheServersText) {
  PulseOptions options;
  options.server = kNoServer;
  PulseAudioBackend backend(options);

  auto probe = backend.probe();
  ASSERT_FALSE(probe.ok());
  EXPECT_FALSE(probe.error().empty());
  EXPECT_FALSE(backend.available());
  EXPECT_EQ(backend.default_input_device_name(), std::nullopt);
  for (EndpointFlow flow : {EndpointFlow::Capture, EndpointFlow::RenderLoopback}) {
    auto opened = backend.open_default(flow);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().kind(), AudioError::Kind::InitializationError);
    EXPECT_EQ(opened.error().text(), probe.error());
  }
}

TEST(PulseBackendTest, StartUpCheckAndBackendChoiceWithoutAServer) {
  ScopedEnv server("PULSE_SERVER", kNoServer);
  {
    ScopedEnv backend("QUORVEL_AUDIO_BACKEND", nullptr);
    auto check = init_audio_system();
    ASSERT_FALSE(check.ok());
    EXPECT_TRUE(check.error().starts_with("PulseAudio is not available: ")) << check.error();
    EXPECT_GT(check.error().size(), std::string("PulseAudio is not available: ").size());
    // No silent switch to test tones: the real backend stays, and its captures fail.
    EXPECT_EQ(audio_backend_from_environment(std::make_shared<SystemClock>())->name(), "pulseaudio");
  }
  {
    ScopedEnv backend("QUORVEL_AUDIO_BACKEND", "synthetic");
    EXPECT_TRUE(init_audio_system().ok());
    EXPECT_EQ(audio_backend_from_environment(std::make_shared<SystemClock>())->name(), "synthetic");
  }
}

TEST(PulseBackendTest, StartUpCheckAndBackendChoiceWithTheServer) {
  if (auto why = testing_pulse::pulse_skip_reason()) GTEST_SKIP() << *why;
  ScopedEnv backend("QUORVEL_AUDIO_BACKEND", nullptr);
  EXPECT_TRUE(init_audio_system().ok());
  EXPECT_EQ(audio_backend_from_environment(std::make_shared<SystemClock>())->name(), "pulseaudio");
}

TEST(PulseBackendTest, DefaultInputNameFollowsTheServersDefaultSource) {
  if (auto why = testing_pulse::pulse_skip_reason()) GTEST_SKIP() << *why;
  PulseAudioBackend backend;
  EXPECT_EQ(backend.default_input_device_name(), "pv_mic");
  ASSERT_TRUE(testing_pulse::run_command("pactl set-default-source pv_mic2").ok());
  EXPECT_EQ(backend.default_input_device_name(), "pv_mic2");
  ASSERT_TRUE(testing_pulse::run_command("pactl set-default-source pv_mic").ok());
  EXPECT_EQ(backend.default_input_device_name(), "pv_mic");
}

}  // namespace
}  // namespace quorvel::audio
