// TEMPORARY stand-in for the transcription worker until its module lands
// (src/transcribe/worker.cpp); compiled only while that file does not exist.
// It answers like this build's worker does for a readable command line.
#include <cstdio>

#include "transcribe/worker.h"

namespace quorvel::transcribe {

int transcribe_worker_main(const std::vector<std::string>&) {
  std::fputs("{\"type\":\"error\",\"code\":\"unavailable\",\"message\":\"Private mode needs macOS 26 or later on "
             "this Mac\"}\n",
             stdout);
  std::fflush(stdout);
  return 1;
}

}  // namespace quorvel::transcribe
