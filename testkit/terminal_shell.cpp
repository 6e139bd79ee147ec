#include "testkit/terminal_shell.h"

#include <signal.h>

#include <regex>
#include <utility>

namespace testkit {
namespace {

// How long the shell may take to show its first prompt.
constexpr std::chrono::milliseconds kShellStartTimeout{20000};

}  // namespace

platform::Result<TerminalShell> TerminalShell::Start() {
  platform::Result<TerminalChild> started = TerminalChild::Start(
      "/usr/bin/env", {"PS1=" + std::string(kShellPrompt), "TERM=dumb", "HISTFILE=/dev/null",
                       "/bin/bash", "--norc", "--noprofile", "-i"});
  if (!started.ok())
    return started.error();
  TerminalShell shell(std::move(started).value());
  if (shell.terminal_.ReadUntil(kShellPrompt, kShellStartTimeout).find(kShellPrompt) ==
      std::string::npos)
    return platform::Error{platform::ErrorDomain::kErrno, 0, "the shell showed no prompt"};
  return shell;
}

TerminalShell::~TerminalShell() {
  if (terminal_.pid() > 0)
    ::kill(terminal_.pid(), SIGHUP);
}

pid_t TerminalShell::StartJob(const std::string& command, std::chrono::milliseconds timeout) {
  if (!terminal_.Type(command + " &\n").ok())
    return -1;
  const std::string shown = terminal_.ReadUntil(kShellPrompt, timeout);
  std::smatch job;
  static const std::regex kJobLine(R"(\[\d+\] (\d+)\r?\n)");
  return std::regex_search(shown, job, kJobLine) ? static_cast<pid_t>(std::stol(job[1])) : -1;
}

void TerminalShell::Paste(const std::string& line) {
  // The quotes keep the typed line from showing what the shell prints for it.
  mark_ = "run-" + std::to_string(++runs_) + " exit code ";
  const std::string typed = "echo \"" + mark_.substr(0, 4) + "\"\"" + mark_.substr(4) + "$?\"\n";
  (void)terminal_.Type(line + "\n" + typed);  // a terminal that is gone shows no mark
}

std::optional<int> TerminalShell::ExitCode(std::chrono::milliseconds timeout, std::string* shown) {
  *shown = terminal_.ReadUntil(mark_, timeout);
  if (mark_.empty() || shown->find(mark_) == std::string::npos)
    return std::nullopt;
  const std::string code = terminal_.ReadUntil("\n", timeout);
  *shown += code;
  *shown += terminal_.ReadUntil(kShellPrompt, timeout);  // the prompt for the next line
  try {
    return std::stoi(code);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace testkit
