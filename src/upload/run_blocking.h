// run_blocking: runs one database operation on the runtime's blocking pool and
// waits for its result, so database work never runs on the task threads. An
// operation that throws, or that the pool drops without running, yields the
// UploadError "task join error: {}". Callable from any thread but a blocking
// pool thread itself (it would wait on its own pool).
#pragma once

#include <exception>
#include <future>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/runtime.h"
#include "upload/upload_error.h"

namespace quorvel::upload {

// `op` returns a Result<T, UploadError> (or Status<UploadError>).
template <class Op>
auto run_blocking(Runtime& runtime, Op op) -> std::invoke_result_t<Op&> {
  using R = std::invoke_result_t<Op&>;
  auto promise = std::make_shared<std::promise<R>>();
  std::future<R> future = promise->get_future();
  runtime.spawn_blocking([promise, op = std::move(op)]() mutable {
    try {
      promise->set_value(op());
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  try {
    return future.get();
  } catch (const std::exception& e) {
    return Err(UploadError::other(std::string("task join error: ") + e.what()));
  } catch (...) {
    return Err(UploadError::other("task join error: unknown failure"));
  }
}

}  // namespace quorvel::upload
