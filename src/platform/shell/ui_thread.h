// Running work on the Qt UI thread from any thread. post_to_ui() queues and
// returns at once; call_on_ui() runs now when already on the UI thread, else
// waits for the UI thread to run it. Requires the QApplication to exist.
#pragma once

#include <functional>
#include <optional>
#include <type_traits>

namespace quorvel::shell {

bool on_ui_thread();
void post_to_ui(std::function<void()> work);
void run_on_ui_blocking(const std::function<void()>& work);

template <class F>
auto call_on_ui(F&& f) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (on_ui_thread()) return f();
  if constexpr (std::is_void_v<R>) {
    run_on_ui_blocking([&] { f(); });
  } else {
    std::optional<R> out;
    run_on_ui_blocking([&] { out.emplace(f()); });
    return std::move(*out);
  }
}

}  // namespace quorvel::shell
