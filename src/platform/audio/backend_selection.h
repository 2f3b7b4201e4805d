// Which capture backend the process records with, and the start-up check of
// the audio system. QUORVEL_AUDIO_BACKEND="synthetic" selects the scripted
// backend; otherwise PulseAudio, even when its server does not answer: then a
// Warning is logged and the captures fail with the server's text (a user's
// recording never silently becomes test tones). Any thread.
#pragma once

#include <memory>

#include "base/result.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/engine_env.h"

namespace quorvel::audio {

// Never fails; see the header's first lines for the choice.
std::shared_ptr<AudioBackend> audio_backend_from_environment(std::shared_ptr<EngineClock> clock);

// The start-up check (setup runs it once, on the UI thread): with the
// synthetic backend selected, success; otherwise whether the system's sound
// server answers within a short connect time-out. On failure a plain text
// such as "PulseAudio is not available: Connection refused".
Status<std::string> init_audio_system();

}  // namespace quorvel::audio
