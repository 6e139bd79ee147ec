// A child process with pipes to its stdin and stdout, for test servers.
//
// Move-only; the destructor stops the child by its process id: it closes the child's
// stdin (the test servers end on that), waits a moment, then kills it and reaps it. The
// child also gets SIGKILL when the thread that started it dies, so a crashed test leaves
// no server behind.
// Thread: the one that started it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/result.h"

namespace test_platform {

// How long a child may take to end by itself once its stdin is closed.
inline constexpr std::chrono::milliseconds kChildExitGraceMs{3000};

class ChildProcess {
 public:
  // Starts `argv[0]` (an absolute path) with the arguments; stderr stays the caller's.
  static platform::Result<ChildProcess> start(const std::vector<std::string>& argv);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }

  // Writes all of `text` to the child's stdin.
  platform::Result<void> write(const std::string& text);

  // Reads one line from the child's stdout (without the "\n"), waiting at most `timeout`.
  platform::Result<std::string> read_line(std::chrono::milliseconds timeout);

  // Closes stdin, waits up to kChildExitGraceMs, then kills; returns the exit status.
  int stop();

 private:
  ChildProcess() = default;
  void release();

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  std::string pending_;  // read from stdout but not yet returned as a line
};

// The absolute path of `program` in the system's default PATH (getconf PATH), so that
// Debian's own interpreter runs rather than the first one on the caller's PATH.
platform::Result<std::string> find_system_program(const std::string& program);

}  // namespace test_platform
