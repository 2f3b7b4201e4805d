#include "context/app_context.h"

#include <pthread.h>

#include <cstring>
#include <memory>

namespace quorvel::context {
namespace detail {
// Defined in the source generated from config/ (tools/context_gen).
void fill_generated(AppContext& context);
}  // namespace detail

const WindowConfig* AppContext::window(std::string_view label) const {
  for (const WindowConfig& w : windows)
    if (w.label == label) return &w;
  return nullptr;
}

AppContext build_app_context(const AssetRecord& assets) {
  AppContext context;
  detail::fill_generated(context);
  context.assets = &assets;
  return context;
}

AppContext context_thread_closure(const AssetRecord& assets) { return build_app_context(assets); }

namespace {
struct ThreadJob {
  const AssetRecord* assets;
  std::unique_ptr<AppContext> result;
};

void* context_thread_main(void* arg) {
  auto* job = static_cast<ThreadJob*>(arg);
  job->result = std::make_unique<AppContext>(context_thread_closure(*job->assets));
  return nullptr;
}
}  // namespace

Result<AppContext> build_app_context_on_thread(const AssetRecord& assets) {
  pthread_attr_t attr;
  const std::string cannot_start = "unable to create thread with 8MiB stack: ";
  if (int rc = pthread_attr_init(&attr); rc != 0) return Err(cannot_start + std::strerror(rc));
  ThreadJob job{&assets, nullptr};
  pthread_t thread;
  int rc = pthread_attr_setstacksize(&attr, CONTEXT_THREAD_STACK_SIZE);
  if (rc == 0) rc = pthread_create(&thread, &attr, &context_thread_main, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return Err(cannot_start + std::strerror(rc));
  pthread_join(thread, nullptr);
  if (!job.result) return Err(std::string("the context thread did not produce a context"));
  return std::move(*job.result);
}

}  // namespace quorvel::context
