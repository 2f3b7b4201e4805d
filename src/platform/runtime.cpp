/*
 * Owns two asio thread pools; shutdown joins the task pool, then the blocking pool.
 */
#include "platform/runtime.h"

namespace quorvel {

Runtime::Runtime(std::size_t task_threads, std::size_t blocking_threads)
    : tasks_(task_threads), blocking_(blocking_threads) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::shutdown() {
  tasks_.join();
  blocking_.join();
}

}  // namespace quorvel
