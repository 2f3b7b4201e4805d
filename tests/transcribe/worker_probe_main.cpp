// The worker as its own process, the way the executable's entry runs it.
#include <string>
#include <vector>

#include "transcribe/worker.h"

int main(int argc, char** argv) {
  return quorvel::transcribe::transcribe_worker_main(std::vector<std::string>(argv, argv + argc));
}
