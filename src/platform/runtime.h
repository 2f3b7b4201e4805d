// The asynchronous runtime: a multi-threaded pool for tasks (asynchronous
// commands, the upload processor, network calls) and a separate pool for
// blocking work (database writes, disk sweeps), plus timers on the task pool.
// Created once per process; tests create their own. Thread-safe.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <cstddef>
#include <functional>
#include <memory>

namespace quorvel {

class Runtime {
 public:
  explicit Runtime(std::size_t task_threads = 4, std::size_t blocking_threads = 4);
  ~Runtime();  // stops both pools and joins their threads
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `task` on a task thread; never waits.
  void spawn(std::function<void()> task) { asio::post(tasks_, std::move(task)); }
  // Runs `work` on a blocking-pool thread; never waits.
  void spawn_blocking(std::function<void()> work) { asio::post(blocking_, std::move(work)); }

  // Executors for timers and coroutines.
  asio::any_io_executor executor() { return tasks_.get_executor(); }
  asio::any_io_executor blocking_executor() { return blocking_.get_executor(); }

  // Waits until both pools have run everything posted so far and stops them
  // (tests; the product never stops its runtime).
  void shutdown();

 private:
  asio::thread_pool tasks_;
  asio::thread_pool blocking_;
};

}  // namespace quorvel
