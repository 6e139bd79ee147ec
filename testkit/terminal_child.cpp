/*
 * Runs a program on a pseudo-terminal, so that a test can type at it and read what it shows.
 * Typing and reading share the one descriptor terminal_; ReadScreen gathers output in shown_, and
 * ReadUntil cuts pieces off its front. Wait gathers output too, so text shown while the child ends
 * can still be read afterwards. pid_ is -1 once the child is reaped, which keeps a later End from
 * signalling a process id that may have been reused.
 */
#include "testkit/terminal_child.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace testkit {
namespace {

constexpr std::chrono::milliseconds kEndGrace{3000};
constexpr std::chrono::milliseconds kWaitStep{20};

platform::Error TerminalError(int error, const std::string& what) {
  return platform::Error{platform::ErrorDomain::kErrno, error, what + ": " + std::strerror(error)};
}

}  // namespace

platform::Result<TerminalChild> TerminalChild::Start(const std::string& program,
                                                     const std::vector<std::string>& arguments) {
  // Everything the child needs is made before the fork: it only execs.
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of words, which must not change or go until execv has
  // run.
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  // Taken before the fork: if the parent dies before the child's prctl call, no death signal will
  // come, and the child sees this only by its parent id having changed.
  const pid_t parent = ::getpid();
  TerminalChild child;
  child.pid_ = ::forkpty(&child.terminal_, nullptr, nullptr, nullptr);
  if (child.pid_ < 0)
    return TerminalError(errno, "forkpty " + program);
  if (child.pid_ == 0) {
    // A test that dies takes its child with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
      ::_exit(127);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return child;
}

// The -1 left in both fields keeps the moved-from object's destructor from ending the child or
// closing the terminal.
TerminalChild::TerminalChild(TerminalChild&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      terminal_(std::exchange(other.terminal_, -1)),
      shown_(std::move(other.shown_)) {}

TerminalChild::~TerminalChild() {
  End();
  if (terminal_ >= 0)
    ::close(terminal_);
}

void TerminalChild::End() {
  if (pid_ <= 0)
    return;
  ::kill(pid_, SIGTERM);
  (void)Wait(kEndGrace);  // kills it when it did not end
}

platform::Result<void> TerminalChild::Type(const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(terminal_, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return TerminalError(errno, "typing at the terminal");
    written += static_cast<size_t>(n);
  }
  return platform::Success{};
}

// True also when nothing came in time or a signal interrupted the poll, so that callers go on;
// false means the terminal gives no more.
bool TerminalChild::ReadScreen(std::chrono::milliseconds timeout) {
  pollfd ready{terminal_, POLLIN, 0};
  const int polled = ::poll(&ready, 1, static_cast<int>(timeout.count()));
  if (polled <= 0)
    return polled == 0 || errno == EINTR;
  char chunk[4096];
  const ssize_t n = ::read(terminal_, chunk, sizeof chunk);
  if (n <= 0)
    return false;  // EIO: the child's side of the terminal is closed
  shown_.append(chunk, static_cast<size_t>(n));
  return true;
}

// Returns the text up to and including `end`: with "name: x" shown and "name: " asked for, "x"
// stays for the next call. On time-out or a closed terminal it returns and clears whatever was
// shown, so the caller must check for `end` itself. An empty `end` matches nothing and collects
// until then.
std::string TerminalChild::ReadUntil(const std::string& end, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (const size_t at = shown_.find(end); !end.empty() && at != std::string::npos) {
      std::string shown = shown_.substr(0, at + end.size());
      shown_.erase(0, at + end.size());
      return shown;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !ReadScreen(left))
      break;
  }
  return std::exchange(shown_, std::string());
}

int TerminalChild::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Once the terminal is closed ReadScreen fails at once, and the sleep below keeps this loop from
  // spinning until the child can be reaped.
  while (pid_ > 0) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() >= deadline)
      break;
    // Keeps the terminal from filling up, which would hold the child.
    if (!ReadScreen(kWaitStep))
      ::usleep(static_cast<useconds_t>(kWaitStep.count() * 1000));
  }
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  return -1;
}

}  // namespace testkit
