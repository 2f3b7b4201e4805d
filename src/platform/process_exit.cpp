#include "platform/process_exit.h"

#include <cstdio>
#include <cstdlib>

namespace quorvel {

void end_process(int code, CrashReporter& crash, std::chrono::milliseconds flush_limit) {
  (void)crash.flush(flush_limit);  // what does not leave in time is dropped
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace quorvel
