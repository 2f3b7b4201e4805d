// The process entry's first decision: an argument exactly "--transcribe-worker"
// (whole argument, case-sensitive, anywhere in the list, the program path
// included) selects the transcription worker instead of the desktop
// application. Nothing else may start before this check.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

inline constexpr std::string_view kWorkerSwitch = "--transcribe-worker";

bool is_worker_invocation(const std::vector<std::string>& args);

// The whole entry: the worker's exit code when the switch is present, else the
// desktop's. `args` is the whole command line, program path first.
int dispatch_process(const std::vector<std::string>& args,
                     const std::function<int(const std::vector<std::string>&)>& worker_main,
                     const std::function<int()>& desktop_main);

}  // namespace quorvel
