// For tests: a child program started with the test's environment, ended by its process
// id when the holder goes (also when a test fails). Move-only. Its standard input and
// output can be pipes to the holder, so that test servers and helpers are driven a line
// at a time.
// Thread: the one that started it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace tests {

// How long a child that is asked to end (input closed, SIGTERM) may take by default
// before it is killed.
inline constexpr std::chrono::milliseconds kChildExitGraceMs{3000};

enum class ChildInput {
  kInherit,  // the caller's standard input
  kPipe,     // a pipe from the holder: Write, CloseInput
  kNull,     // /dev/null
};

// How the holder ends a child that still runs when it goes.
enum class ChildEnd {
  kKill,        // SIGKILL at once
  kCloseInput,  // close its input (servers that end on that), SIGKILL after exit_grace
  kTerminate,   // SIGTERM, SIGKILL after exit_grace
};

struct ChildOptions {
  ChildInput input = ChildInput::kInherit;
  // Standard output on a pipe to the holder (ReadLine); else the caller's.
  bool pipe_output = false;
  // Standard error appended to this file; empty: the caller's.
  std::filesystem::path error_file;
  ChildEnd end = ChildEnd::kKill;
  std::chrono::milliseconds exit_grace = kChildExitGraceMs;
  // The child gets SIGKILL when the thread that started it ends, so that a crashed test
  // leaves no server behind.
  bool end_with_starter = false;
};

class ChildProcess {
 public:
  // Starts `program` (a path) with the arguments; an error when it cannot be run.
  static platform::Result<ChildProcess> Start(const std::string& program,
                                              const std::vector<std::string>& arguments,
                                              const ChildOptions& options = {});
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Ends the child as its options say and reaps it.
  ~ChildProcess();

  pid_t pid() const { return pid_; }

  // Writes all of `text` to the child's input pipe.
  platform::Result<void> Write(const std::string& text);
  // The next line of the child's output (without its "\n"), waiting at most `timeout`
  // (it looks once also when that is 0); an error on time-out or at the end of its output.
  platform::Result<std::string> ReadLine(std::chrono::milliseconds timeout);
  // Closes the child's input pipe: the sign to finish for helpers that read it.
  void CloseInput();

  // Sends SIGKILL and reaps the child.
  void Kill();
  // Waits up to timeout_ms for the child to end; its exit code, or -1 when it did not end
  // (it is killed then) or ended by a signal.
  int Wait(int timeout_ms);
  // Ends the child as the options say (ChildEnd) and reaps it; its raw wait status.
  int Stop();

 private:
  ChildProcess() = default;
  void Release();

  pid_t pid_ = -1;
  int input_fd_ = -1;
  int output_fd_ = -1;
  ChildEnd end_ = ChildEnd::kKill;
  std::chrono::milliseconds exit_grace_ = kChildExitGraceMs;
  std::string pending_;  // read from its output but not yet returned as a line
};

// Polls `done` every few milliseconds for up to timeout_ms; true once it holds.
template <class Predicate>
bool WaitFor(Predicate done, int timeout_ms);

// The absolute path of `program` in the system's default PATH (getconf PATH), so that
// Debian's own interpreter runs rather than the first one on the caller's PATH.
platform::Result<std::string> FindSystemProgram(const std::string& program);

}  // namespace tests

#include "testkit/wait_for.inl"
