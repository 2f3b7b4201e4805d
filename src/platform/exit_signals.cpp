/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls of `on_signal` on a thread of its own. The
 * constructor blocks the three signals in the calling thread, reads them from a signalfd, and has
 * the thread poll that together with an eventfd that the destructor writes to stop it. If set-up
 * fails, the mask is restored and no thread starts.
 */
#include "platform/exit_signals.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>

#include "base/log.h"

namespace quorvel {

ExitSignalWatcher::ExitSignalWatcher(std::function<void(int)> on_signal) {
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGINT);
  sigaddset(&mask, SIGHUP);
  // The signalfd receives only blocked signals, so the mask must be set first; if it cannot be
  // set, nothing else is built and ok() stays false.
  if (pthread_sigmask(SIG_BLOCK, &mask, nullptr) != 0) return;
  signal_fd_ = ::signalfd(-1, &mask, SFD_CLOEXEC);
  stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
  if (signal_fd_ < 0 || stop_fd_ < 0) {
    if (signal_fd_ >= 0) ::close(signal_fd_);
    if (stop_fd_ >= 0) ::close(stop_fd_);
    signal_fd_ = stop_fd_ = -1;
    // Unblocking gives the signals their default action again.
    pthread_sigmask(SIG_UNBLOCK, &mask, nullptr);
    return;
  }
  thread_ = std::thread([this, on_signal = std::move(on_signal)] {
    pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    for (;;) {
      // A failed poll (an interrupted one, for instance) is simply retried.
      if (::poll(fds, 2, -1) < 0) continue;
      // The stop descriptor is checked first, so a signal still pending at destruction is dropped
      // rather than reported.
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      signalfd_siginfo info{};
      // A short or failed read is skipped; the next poll tries again.
      if (::read(signal_fd_, &info, sizeof info) != sizeof info) continue;
      log::logger("quorvel_lib::platform")->info("Exit requested by signal {}", info.ssi_signo);
      if (on_signal) on_signal(static_cast<int>(info.ssi_signo));
    }
  });
}

ExitSignalWatcher::~ExitSignalWatcher() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    if (::write(stop_fd_, &one, sizeof one) < 0) {
      // The thread then never wakes; nothing better to do than wait.
    }
    thread_.join();
  }
  if (signal_fd_ >= 0) ::close(signal_fd_);
  if (stop_fd_ >= 0) ::close(stop_fd_);
}

}  // namespace quorvel
