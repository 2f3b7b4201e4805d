// The transcription worker: the same executable started with
// "--transcribe-worker". Reads its flags, writes exactly one protocol line
// (one JSON object) to standard output and returns the exit code. Needs no
// display and starts nothing of the application.
#pragma once

#include <string>
#include <vector>

namespace quorvel::transcribe {

// `args`: the whole command line, program path first.
int transcribe_worker_main(const std::vector<std::string>& args);

}  // namespace quorvel::transcribe
