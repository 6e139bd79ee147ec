// Whole writes and reads on a file descriptor, retrying what a signal interrupts.
// Header-only, like unique_fd.h, so that every stand-in can use them without linking
// platform_fs. The answers are errno values: each caller turns them into its own codes.
// Thread: any.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace platform::fs {

// Writes all of `bytes` to `fd`, going on after short and interrupted writes.
// 0, or the errno of the write that failed.
[[nodiscard]] inline int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// write_all() to a pipe whose reader may be gone (a child process): SIGPIPE is blocked on
// the calling thread for the write, so a gone reader gives EPIPE instead of ending the
// process.
[[nodiscard]] inline int write_all_to_pipe(int fd, std::string_view bytes) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  const int err = write_all(fd, bytes);
  if (err == EPIPE) {
    timespec zero{0, 0};
    sigtimedwait(&block, nullptr, &zero);  // drop the pending SIGPIPE
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return err;
}

struct ReadOutcome {
  std::size_t bytes = 0;  // how many arrived
  int error = 0;          // the errno of a failed read; 0 otherwise
};

// Reads `size` bytes into `into`, going on after short and interrupted reads; fewer
// arrive only when the file (or pipe) ends first.
[[nodiscard]] inline ReadOutcome read_exact(int fd, void* into, std::size_t size) {
  ReadOutcome outcome;
  char* next = static_cast<char*>(into);
  while (outcome.bytes < size) {
    ssize_t n = ::read(fd, next + outcome.bytes, size - outcome.bytes);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      outcome.error = errno;
      return outcome;
    }
    if (n == 0)
      return outcome;
    outcome.bytes += static_cast<std::size_t>(n);
  }
  return outcome;
}

// Appends everything left to read from `fd` to `bytes`. 0, or the errno of a failed read.
[[nodiscard]] inline int read_to_end(int fd, std::string& bytes) {
  constexpr std::size_t kBlockBytes = 64 * 1024;
  for (;;) {
    std::size_t used = bytes.size();
    bytes.resize(used + kBlockBytes);
    ReadOutcome got = read_exact(fd, bytes.data() + used, kBlockBytes);
    bytes.resize(used + got.bytes);
    if (got.error != 0)
      return got.error;
    if (got.bytes < kBlockBytes)
      return 0;
  }
}

}  // namespace platform::fs
