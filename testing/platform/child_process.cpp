/*
 * Runs a program as a child with its standard input and output on pipes and talks to it as text.
 * start() forks and executes, write() sends a text whole, read_line() returns one line at a time,
 * and stop() closes the input, waits and kills the child if it does not end in time. A
 * ChildProcess owns the process and both descriptors: a move hands them over, and the destructor
 * stops the child and closes what is open.
 */
#include "testing/platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <thread>

namespace test_platform {
namespace {

// How often stop() looks whether the child has ended.
constexpr std::chrono::milliseconds kExitPollIntervalMs{10};

// Call it before anything else can change errno. Braces evaluate from left to right, so the code
// is stored before the text is built.
platform::Error errno_error(const std::string& what) {
  return platform::Error{errno, what + ": " + std::strerror(errno)};
}

// The -1 makes a second call do nothing; closing the old number again could hit a file opened
// since.
void close_fd(int& fd) {
  if (fd >= 0)
    ::close(fd);
  fd = -1;
}

}  // namespace

platform::Result<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv) {
  // execv does not search PATH, so a bare program name is turned away here.
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/')
    return platform::Error{EINVAL, "child program must be an absolute path"};
  int to_child[2];
  int from_child[2];
  // Close-on-exec keeps these ends out of programs started later. One that held a copy of the
  // input pipe's write end would keep this child from seeing the end of its input.
  if (::pipe2(to_child, O_CLOEXEC) != 0)
    return errno_error("pipe");
  if (::pipe2(from_child, O_CLOEXEC) != 0) {
    // Taken before the closes, which may change errno.
    auto error = errno_error("pipe");
    ::close(to_child[0]);
    ::close(to_child[1]);
    return error;
  }
  // Built before the fork because the child must not allocate memory. The pointers borrow the
  // caller's strings.
  std::vector<char*> args;
  for (const auto& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) {
    auto error = errno_error("fork");
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]})
      ::close(fd);
    return error;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
      ::_exit(127);
    ::dup2(to_child[0], STDIN_FILENO);
    ::dup2(from_child[1], STDOUT_FILENO);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  // The child's ends are closed here by now; a kept copy of its output end would stop read_line
  // from ever seeing the end.
  ChildProcess child;
  child.pid_ = pid;
  child.stdin_fd_ = to_child[1];
  child.stdout_fd_ = from_child[0];
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept {
  *this = std::move(other);
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // Stops the child this object already has, which can take the whole grace time.
    release();
    pid_ = other.pid_;
    stdin_fd_ = other.stdin_fd_;
    stdout_fd_ = other.stdout_fd_;
    pending_ = std::move(other.pending_);
    // Emptied so that the other object's destructor does not stop the child that moved.
    other.pid_ = -1;
    other.stdin_fd_ = -1;
    other.stdout_fd_ = -1;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  release();
}

void ChildProcess::release() {
  if (pid_ > 0)
    stop();
  close_fd(stdin_fd_);
  close_fd(stdout_fd_);
}

// A single write may take only part of the text, so the loop goes on from what is done. It has no
// time-out and waits while the pipe is full.
platform::Result<void> ChildProcess::write(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // A pipe whose reader is gone raises SIGPIPE; blocked for this call, a dead child
    // gives EPIPE instead of ending the test program.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    ssize_t n = ::write(stdin_fd_, text.data() + done, text.size() - done);
    // The signal calls below may change errno, so it is kept and put back.
    int saved = errno;
    // The pending signal must be taken before the old mask returns, or it would be delivered then.
    // The zero time-out keeps this from waiting.
    if (n < 0 && saved == EPIPE) {
      timespec zero{0, 0};
      sigtimedwait(&block, nullptr, &zero);  // drop the pending SIGPIPE
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = saved;
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return errno_error("write to child");
    }
    done += static_cast<size_t>(n);
  }
  return platform::Success{};
}

// Text after the newline stays in pending_: if one read brings "a\nb\n", this call gives "a" and
// the next gives "b" without reading. The buffer is searched before the deadline is checked, so a
// line already there is returned even with a time-out of 0.
platform::Result<std::string> ChildProcess::read_line(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    auto newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return platform::Error{ETIMEDOUT, "child did not answer in time"};
    pollfd entry{stdout_fd_, POLLIN, 0};
    int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0)
      return errno_error("poll child");
    if (ready == 0)
      continue;
    char buffer[4096];
    ssize_t n = ::read(stdout_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return errno_error("read from child");
    if (n == 0)
      return platform::Error{EPIPE, "child closed its output"};
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

// Answers the raw status from waitpid, to be taken apart with WIFEXITED and its kin, or -1 when
// there is no child.
int ChildProcess::stop() {
  if (pid_ <= 0)
    return -1;
  // Closed before the wait, as the end of its input is what tells the child to finish.
  close_fd(stdin_fd_);
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + kChildExitGraceMs;
  while (true) {
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_ || (done < 0 && errno != EINTR))
      break;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      // SIGKILL cannot be caught, so a blocking wait is fine here; it collects the child, and an
      // interrupted wait is repeated.
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(kExitPollIntervalMs);
  }
  // The system may reuse the number once the child is collected, so it must not be signalled
  // again.
  pid_ = -1;
  close_fd(stdout_fd_);
  return status;
}

// Searches the system's standard path, not the PATH variable, so the environment does not change
// the result. The first folder with an executable match wins.
platform::Result<std::string> find_system_program(const std::string& program) {
  size_t size = ::confstr(_CS_PATH, nullptr, 0);
  std::string path(size, '\0');
  ::confstr(_CS_PATH, path.data(), size);
  // The size from confstr counts the closing zero byte, which is cut off here. A size of 0 leaves
  // an empty path and the search finds nothing.
  path.resize(size > 0 ? size - 1 : 0);
  std::istringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = dir + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return platform::Error{ENOENT, program + " is not in the system PATH " + path};
}

}  // namespace test_platform
