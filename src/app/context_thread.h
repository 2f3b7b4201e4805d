// Runs one function on a dedicated thread with a large stack (8 MiB by
// default; the application context is built this way) and hands back its
// result. The caller waits for the thread to end and does nothing else
// meanwhile. Start-up turns a failure into its message and exit path.
#pragma once

#include <cstddef>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "base/result.h"

namespace quorvel {

inline constexpr std::size_t kContextThreadStackSize = 8388608;  // 8 MiB

// Exit code of a start-up whose context thread ended in failure.
inline constexpr int kContextFailureExitCode = 101;

struct ContextThreadError {
  enum class Kind {
    CannotCreate,  // "unable to create thread with 8MiB stack: {system error}"
    Failed,        // the function threw instead of returning
  };
  Kind kind = Kind::Failed;
  std::string message;
};

// Runs `fn` on a new thread with `stack_size` bytes of stack and waits for it.
Status<ContextThreadError> run_on_large_stack(const std::function<void()>& fn,
                                              std::size_t stack_size = kContextThreadStackSize);

// The same, for a function with a result.
template <class T>
Result<T, ContextThreadError> run_with_large_stack(const std::function<T()>& fn,
                                                   std::size_t stack_size = kContextThreadStackSize) {
  std::optional<T> value;
  auto status = run_on_large_stack([&] { value.emplace(fn()); }, stack_size);
  if (!status) return Err(std::move(status).error());
  return std::move(*value);
}

// The standard-error line of a context builder that failed.
inline constexpr const char* kContextFailureLine =
    "the generated application context failed during its creation";

// Writes the failure's line to `err` and returns the exit code start-up ends
// with: 101 when the builder failed, 1 when the thread could not be created.
int report_context_failure(const ContextThreadError& error, std::FILE* err = stderr);

}  // namespace quorvel
