// For tests: a program on a pseudo-terminal of its own, as a person at a terminal runs it
// (its standard input, output and error are the terminal, so it finds itself at one).
// Type() types as that person does, ReadUntil() reads what the screen showed. Move-only;
// when the holder goes, a child that still runs gets SIGTERM and, after a grace, SIGKILL,
// by its process id. Thread: the one that started it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/result.h"

namespace testkit {

class TerminalChild {
 public:
  // Starts `program` (a path) with the arguments on a new terminal.
  static platform::Result<TerminalChild> Start(const std::string& program,
                                               const std::vector<std::string>& arguments);
  TerminalChild(TerminalChild&& other) noexcept;
  TerminalChild& operator=(TerminalChild&& other) = delete;
  TerminalChild(const TerminalChild&) = delete;
  TerminalChild& operator=(const TerminalChild&) = delete;
  ~TerminalChild();

  pid_t pid() const { return pid_; }
  // Types `text` (a line ends with "\n"; "\x04" at the start of a line is Ctrl+D).
  platform::Result<void> Type(const std::string& text);
  // What the screen showed since the last read, up to and with the first `end` (the rest
  // is kept for the next read); all that came within `timeout` when `end` did not come.
  std::string ReadUntil(const std::string& end, std::chrono::milliseconds timeout);
  // Waits up to `timeout` for the child to end, reading the screen meanwhile (kept for
  // ReadUntil); its exit code, or -1 when it did not end (it is killed then) or ended by a
  // signal.
  int Wait(std::chrono::milliseconds timeout);

 private:
  TerminalChild() = default;
  // Appends what the terminal holds to shown_, waiting up to `timeout` for something;
  // false once the terminal has closed.
  bool ReadScreen(std::chrono::milliseconds timeout);
  void End();

  pid_t pid_ = -1;
  int terminal_ = -1;
  std::string shown_;  // read from the screen, not yet returned
};

}  // namespace testkit
