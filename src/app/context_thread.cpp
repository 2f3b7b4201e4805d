/*
 * Runs a caller's function on a new POSIX thread whose stack size is set through thread
 * attributes, blocks until that thread ends, and reports the outcome as a Status. A ThreadJob on
 * the caller's stack carries the function in and any exception text out. Joining before `job` is
 * read is what makes that sharing possible. report_context_failure then turns either error kind
 * into one line on the given stream and a process exit code.
 */
#include "app/context_thread.h"

#include <fmt/format.h>
#include <pthread.h>

#include <cstring>

#include "base/os_error.h"

namespace quorvel {
namespace {

// `fn` points at the caller's function and `failure` is written only by the new thread. Both stay
// valid because run_on_large_stack joins before `job` goes out of scope.
struct ThreadJob {
  const std::function<void()>* fn;
  std::optional<std::string> failure;
};

// Start routine handed to pthread_create. Every exception is caught here and stored as text, so
// none leaves the thread. A std::exception keeps its what() text; anything else becomes "unknown
// error".
void* thread_main(void* arg) {
  auto* job = static_cast<ThreadJob*>(arg);
  try {
    (*job->fn)();
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown error";
  }
  return nullptr;
}

// `code` is the error number returned by a pthread call (they return it rather than setting
// errno), turned into text by os_error_text.
ContextThreadError cannot_create(int code) {
  return {ContextThreadError::Kind::CannotCreate,
          "unable to create thread with 8MiB stack: " + os_error_text(code)};
}

}  // namespace

// Attribute set-up failures return before any thread exists. Once init succeeds, the attributes
// are destroyed on every later path.
Status<ContextThreadError> run_on_large_stack(const std::function<void()>& fn, std::size_t stack_size) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return Err(cannot_create(rc));
  if (int rc = pthread_attr_setstacksize(&attr, stack_size); rc != 0) {
    pthread_attr_destroy(&attr);
    return Err(cannot_create(rc));
  }
  // Holds the address of `fn` rather than a copy. This is valid only because this function does
  // not return until the thread has been joined.
  ThreadJob job{&fn, std::nullopt};
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, thread_main, &job);
  // The attributes are consumed by pthread_create, so they can be destroyed right away whether
  // creation succeeded or not.
  pthread_attr_destroy(&attr);
  if (rc != 0) return Err(cannot_create(rc));
  // Joining orders the thread's write of `job.failure` before the read below.
  pthread_join(thread, nullptr);
  if (job.failure) return Err(ContextThreadError{ContextThreadError::Kind::Failed, std::move(*job.failure)});
  return {};
}

// Failed prints the fixed kContextFailureLine and returns kContextFailureExitCode. CannotCreate
// prints its own message and returns 1. The flush makes the line reach `err` before start-up
// exits.
int report_context_failure(const ContextThreadError& error, std::FILE* err) {
  if (error.kind == ContextThreadError::Kind::Failed) {
    // The builder's own text may quote configuration; the fixed line is enough.
    std::fprintf(err, "%s\n", kContextFailureLine);
    std::fflush(err);
    return kContextFailureExitCode;
  }
  std::fprintf(err, "%s\n", error.message.c_str());
  std::fflush(err);
  return 1;
}

}  // namespace quorvel
