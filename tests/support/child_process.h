// For cross-process tests: a child program started with the test's environment, ended
// by its process id when the holder goes (also when a test fails). Move-only.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/result.h"

namespace tests {

class ChildProcess {
 public:
  static platform::Result<ChildProcess> Start(const std::string& program,
                                              const std::vector<std::string>& arguments);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // Sends SIGKILL and reaps the child.
  void Kill();
  // Waits up to timeout_ms for the child to end; its exit code, or -1 when it did not end
  // (it is killed then) or ended by a signal.
  int Wait(int timeout_ms);

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_ = -1;
};

// Polls `done` every few milliseconds for up to timeout_ms; true once it holds.
template <class Predicate>
bool WaitFor(Predicate done, int timeout_ms);

}  // namespace tests

#include "tests/support/wait_for.inl"
