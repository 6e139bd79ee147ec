// For tests: a person's shell on a pseudo-terminal of its own (an interactive bash, job
// control on, no start-up files), typed into as a person types or pastes. A program started
// with "&" runs in the background of that terminal, in a process group of its own, and one
// that runs in the foreground sees the lines typed after its own, as it would.
// Move-only (its terminal ends the shell and its jobs' terminal when it goes; programs it
// started are the test's to end by their ids). Thread: the one that started it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/result.h"
#include "testkit/terminal_child.h"

namespace testkit {

// The shell's prompt: no other line it shows ends so.
inline constexpr const char* kShellPrompt = "shell$ ";

class TerminalShell {
 public:
  static platform::Result<TerminalShell> Start();
  TerminalShell(TerminalShell&&) noexcept = default;
  TerminalShell& operator=(TerminalShell&&) = delete;
  // An interactive shell ignores SIGTERM: it is hung up on, as when its terminal closes.
  ~TerminalShell();

  TerminalChild& terminal() { return terminal_; }
  // Starts `command` in the background ("COMMAND &"); the job's process id as the shell
  // shows it ("[1] 4242"), -1 when it showed none within `timeout`.
  pid_t StartJob(const std::string& command, std::chrono::milliseconds timeout);
  // Types `line`, and at once after it a line that prints its exit code, as pasted lines
  // are typed: the second waits in the terminal while the first runs (a program the first
  // runs in the foreground could read it).
  void Paste(const std::string& line);
  // The exit code the last pasted line printed within `timeout`; nothing when it printed
  // none. What the screen showed until then, and up to the prompt after it, goes to `shown`.
  std::optional<int> ExitCode(std::chrono::milliseconds timeout, std::string* shown);
  // Paste, then ExitCode.
  std::optional<int> RunPasted(const std::string& line, std::chrono::milliseconds timeout,
                               std::string* shown) {
    Paste(line);
    return ExitCode(timeout, shown);
  }

 private:
  explicit TerminalShell(TerminalChild terminal) : terminal_(std::move(terminal)) {}

  TerminalChild terminal_;
  int runs_ = 0;
  std::string mark_;  // what the last pasted line's exit code follows on the screen
};

}  // namespace testkit
