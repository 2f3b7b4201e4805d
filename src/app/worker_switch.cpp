/*
 * Chooses the process's role: the worker entry gets the whole argument list, and the desktop entry
 * runs only when no argument matches.
 */
#include "app/worker_switch.h"

#include <algorithm>

namespace quorvel {

bool is_worker_invocation(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == kWorkerSwitch; });
}

int dispatch_process(const std::vector<std::string>& args,
                     const std::function<int(const std::vector<std::string>&)>& worker_main,
                     const std::function<int()>& desktop_main) {
  if (is_worker_invocation(args)) return worker_main(args);
  return desktop_main();
}

}  // namespace quorvel
