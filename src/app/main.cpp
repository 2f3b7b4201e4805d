// Process entry. The worker switch comes first, before anything of the
// application starts (no crash reporting, no logger, no display): the same
// executable then runs the transcription worker and exits with its code.
#include <string>
#include <vector>

#include "app/run_desktop.h"
#include "app/worker_switch.h"
#include "transcribe/worker.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return quorvel::dispatch_process(
      args, [](const std::vector<std::string>& a) { return quorvel::transcribe::transcribe_worker_main(a); },
      [&] { return quorvel::app::run_desktop(argc, argv); });
}
