// For tests of code that must never wait for good (an open of a FIFO that stands where a
// file should be): the code runs in a forked child that an alarm ends after a time-out, so
// that a fault fails the test instead of holding the test program, and CI, for ever.
// Header-only, so that a test reaches it without linking testkit. Fork only from a test
// that has started no threads of its own.
// Thread: the test's.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace testkit {

// What a bounded child gave: its exit code, or kChildHung when the alarm ended it.
inline constexpr int kChildHung = -1;
inline constexpr int kChildDied = -2;

// Runs `body` (returning an int in 0..255) in a child process; its exit code, kChildHung
// when it did not end within `timeout`, kChildDied when it ended by another signal.
template <class Body>
int RunInBoundedChild(Body body, std::chrono::seconds timeout = std::chrono::seconds(10)) {
  const pid_t child = ::fork();
  if (child < 0)
    return kChildDied;
  if (child == 0) {
    ::alarm(static_cast<unsigned>(timeout.count()));
    ::_exit(body());
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR)
      return kChildDied;
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? kChildHung : kChildDied;
}

}  // namespace testkit
