// How the desktop process ends once its event loop has returned: reports the
// crash reporter still holds (those captured while the application shut down)
// get a bounded time to leave, then the standard streams are flushed and the
// process exits at once, without destructors and without waiting for the
// runtime's tasks.
#pragma once

#include <chrono>

#include "platform/crash_reporter.h"

namespace quorvel {

inline constexpr std::chrono::milliseconds kExitFlushLimit{2000};

[[noreturn]] void end_process(int code, CrashReporter& crash,
                              std::chrono::milliseconds flush_limit = kExitFlushLimit);

}  // namespace quorvel
