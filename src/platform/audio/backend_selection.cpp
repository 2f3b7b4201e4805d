#include "platform/audio/backend_selection.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/log.h"
#include "platform/audio/pulse_backend.h"
#include "platform/audio/synthetic_backend.h"
#include "platform/audio/wav_file.h"

namespace quorvel::audio {
namespace {
// QUORVEL_SYNTHETIC_MIC_FAIL_AFTER=<seconds>: the synthetic microphone fails
// that long after each start (how the end-to-end tests make a capture fail).
std::optional<double> synthetic_microphone_failure() {
  const char* value = std::getenv("QUORVEL_SYNTHETIC_MIC_FAIL_AFTER");
  if (!value || !*value) return std::nullopt;
  char* end = nullptr;
  const double seconds = std::strtod(value, &end);
  if (end == value || *end != '\0' || !(seconds >= 0)) return std::nullopt;
  return seconds;
}

// QUORVEL_SYNTHETIC_MIC_WAV=<16-bit PCM WAV>: the synthetic microphone plays
// that sound (a recorded voice, say) and the system output is silent.
void play_sound_from_environment(SyntheticScript& script, const log::Logger& log) {
  const char* path = std::getenv("QUORVEL_SYNTHETIC_MIC_WAV");
  if (!path || !*path) return;
  auto wav = read_pcm16_wav(path);
  if (!wav) {
    log->error("QUORVEL_SYNTHETIC_MIC_WAV: {}; the synthetic microphone plays its tone", wav.error());
    return;
  }
  log->info("Synthetic microphone plays {} ({} Hz)", path, wav->sample_rate);
  play_on_microphone(script, mono_floats(*wav), wav->sample_rate);
}

bool synthetic_requested() {
  const char* choice = std::getenv("QUORVEL_AUDIO_BACKEND");
  return choice && std::string_view(choice) == "synthetic";
}

log::Logger audio_log() { return log::logger("quorvel_lib::audio"); }
}  // namespace

std::shared_ptr<AudioBackend> audio_backend_from_environment(std::shared_ptr<EngineClock> clock) {
  if (synthetic_requested()) {
    audio_log()->info("Recording from the synthetic audio backend (QUORVEL_AUDIO_BACKEND=synthetic)");
    SyntheticScript script = default_synthetic_script();
    if (auto fail_after = synthetic_microphone_failure()) {
      audio_log()->info("Synthetic microphone fails {} s after each start", *fail_after);
      script.microphone.fail_after_seconds = fail_after;
    }
    play_sound_from_environment(script, audio_log());
    return std::make_shared<SyntheticAudioBackend>(std::move(clock), std::move(script));
  }
  // Without a reachable server the captures fail with the server's own text
  // and the page shows it; a user's recording never silently becomes test tones.
  auto pulse = std::make_shared<PulseAudioBackend>();
  if (auto probe = pulse->probe(); !probe) {
    audio_log()->warn("No PulseAudio server reachable: {}", probe.error());
  } else {
    audio_log()->info("Recording from PulseAudio");
  }
  return pulse;
}

Status<std::string> init_audio_system() {
  audio_log()->info("Initializing audio system");
  if (synthetic_requested()) {
    audio_log()->info("Synthetic audio backend selected");
  } else {
    PulseAudioBackend pulse;
    if (auto probe = pulse.probe(); !probe) return Err("PulseAudio is not available: " + probe.error());
    audio_log()->info("PulseAudio initialized");
  }
  audio_log()->info("Audio system initialized successfully");
  return {};
}

}  // namespace quorvel::audio
