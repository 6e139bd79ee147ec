/*
 * Turns asynchronous signals into bytes on a pipe, which a dedicated thread reads as ordinary
 * return values. The handler writes the signal's number, and the body run by the thread collects
 * it through next(). Destruction sends a stop byte down the same pipe.
 */
#include "platform/process/signal_thread.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform::process {

namespace {

// File-wide because a handler receives no object; the instance constructed last gets the signals.
int g_signal_pipe = -1;

void on_signal(int number) {
  // write may change errno, which the interrupted code could be about to read.
  const int saved = errno;
  const char byte = static_cast<char>(number);
  if (g_signal_pipe >= 0)
    // In a signal handler: a full pipe already holds a wake-up.
    (void)!::write(g_signal_pipe, &byte, 1);
  errno = saved;
}

}  // namespace

SignalThread::SignalThread(std::initializer_list<int> signals, bool restart_calls, Body body)
    : signals_(signals) {
  if (::pipe2(pipe_, O_CLOEXEC) != 0) {
    pipe_[0] = pipe_[1] = -1;
    return;
  }
  // Set before the handlers are installed, so the first signal already finds the pipe.
  g_signal_pipe = pipe_[1];
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = restart_calls ? SA_RESTART : 0;
  for (const int number : signals_)
    ::sigaction(number, &action, nullptr);
  thread_ = std::thread([this, run = std::move(body)] { run(*this); });
}

SignalThread::~SignalThread() {
  if (pipe_[1] < 0)
    return;
  for (const int number : signals_)
    ::signal(number, SIG_DFL);
  g_signal_pipe = -1;
  const char stop = static_cast<char>(kStopped);
  // A full pipe already holds a wake-up for the thread.
  (void)!::write(pipe_[1], &stop, 1);
  // Joined before the pipe closes, since the body may still be polling it.
  if (thread_.joinable())
    thread_.join();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

int SignalThread::next(int timeout_ms) {
  if (stopped_)
    return kStopped;
  for (;;) {
    pollfd ready{pipe_[0], POLLIN, 0};
    const int polled = ::poll(&ready, 1, timeout_ms);
    // A retry starts the full timeout again: 1000 ms interrupted after 900 can last 1900.
    if (polled < 0 && errno == EINTR)
      continue;
    if (polled == 0)
      return kTimedOut;
    if (polled < 0)
      return kStopped;  // nothing can be read any more
    char byte = static_cast<char>(kStopped);
    const ssize_t got = ::read(pipe_[0], &byte, 1);
    if (got < 0 && errno == EINTR)
      continue;
    const int number = got == 1 ? static_cast<unsigned char>(byte) : kStopped;
    stopped_ = number == kStopped;
    return number;
  }
}

}  // namespace platform::process
