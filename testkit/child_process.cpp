#include "testkit/child_process.h"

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
#include <utility>

namespace tests {
namespace {

// How often Stop looks whether the child has ended.
constexpr std::chrono::milliseconds kExitPollMs{10};
// The exit code of a child whose program could not be run.
constexpr int kExecFailedExitCode = 127;

platform::Error ErrnoError(int error, const std::string& what) {
  return platform::Error{platform::ErrorDomain::kErrno, error, what + ": " + std::strerror(error)};
}

void CloseFd(int& fd) {
  if (fd >= 0)
    ::close(fd);
  fd = -1;
}

// The descriptors a child is started with; the parent closes what it does not keep.
struct StartFds {
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  int report[2] = {-1, -1};  // the child writes errno here when exec fails
  int null_input = -1;
  int error_file = -1;
  ~StartFds() {
    for (int* fd : {&input[0], &input[1], &output[0], &output[1], &report[0], &report[1],
                    &null_input, &error_file})
      CloseFd(*fd);
  }
};

void ReapBlocking(pid_t pid, int& status) {
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

platform::Result<ChildProcess> ChildProcess::Start(const std::string& program,
                                                   const std::vector<std::string>& arguments,
                                                   const ChildOptions& options) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  StartFds fds;
  if (::pipe2(fds.report, O_CLOEXEC) != 0)
    return ErrnoError(errno, "pipe");
  if (options.input == ChildInput::kPipe && ::pipe2(fds.input, O_CLOEXEC) != 0)
    return ErrnoError(errno, "pipe");
  if (options.pipe_output && ::pipe2(fds.output, O_CLOEXEC) != 0)
    return ErrnoError(errno, "pipe");
  if (options.input == ChildInput::kNull &&
      (fds.null_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) < 0)
    return ErrnoError(errno, "cannot open /dev/null");
  if (!options.error_file.empty() &&
      (fds.error_file =
           ::open(options.error_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) < 0)
    return ErrnoError(errno, "cannot open " + options.error_file.string());

  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0)
    return ErrnoError(errno, "fork");
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    if (options.end_with_starter) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent)
        ::_exit(kExecFailedExitCode);
    }
    if (fds.input[0] >= 0)
      ::dup2(fds.input[0], STDIN_FILENO);
    if (fds.null_input >= 0)
      ::dup2(fds.null_input, STDIN_FILENO);
    if (fds.output[1] >= 0)
      ::dup2(fds.output[1], STDOUT_FILENO);
    if (fds.error_file >= 0)
      ::dup2(fds.error_file, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    int error = errno;
    // In the child after a failed exec: the parent reads no report as a start that failed.
    (void)!::write(fds.report[1], &error, sizeof error);
    ::_exit(kExecFailedExitCode);
  }
  CloseFd(fds.report[1]);
  int exec_error = 0;
  ssize_t got = 0;
  do {
    got = ::read(fds.report[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof exec_error)) {
    int status = 0;
    ReapBlocking(pid, status);
    return ErrnoError(exec_error, "cannot start " + program);
  }
  ChildProcess child;
  child.pid_ = pid;
  child.input_fd_ = std::exchange(fds.input[1], -1);
  child.output_fd_ = std::exchange(fds.output[0], -1);
  child.end_ = options.end;
  child.exit_grace_ = options.exit_grace;
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      input_fd_(std::exchange(other.input_fd_, -1)),
      output_fd_(std::exchange(other.output_fd_, -1)),
      end_(other.end_),
      exit_grace_(other.exit_grace_),
      pending_(std::move(other.pending_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Release();
    pid_ = std::exchange(other.pid_, -1);
    input_fd_ = std::exchange(other.input_fd_, -1);
    output_fd_ = std::exchange(other.output_fd_, -1);
    end_ = other.end_;
    exit_grace_ = other.exit_grace_;
    pending_ = std::move(other.pending_);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  Release();
}

void ChildProcess::Release() {
  if (pid_ > 0)
    Stop();
  CloseFd(input_fd_);
  CloseFd(output_fd_);
  pending_.clear();
}

platform::Result<void> ChildProcess::Write(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // A pipe whose reader is gone raises SIGPIPE; blocked for this call, a dead child
    // gives EPIPE instead of ending the test program.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    ssize_t n = ::write(input_fd_, text.data() + done, text.size() - done);
    int saved = errno;
    if (n < 0 && saved == EPIPE) {
      timespec zero{0, 0};
      sigtimedwait(&block, nullptr, &zero);  // drop the pending SIGPIPE
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (n < 0) {
      if (saved == EINTR)
        continue;
      return ErrnoError(saved, "write to child");
    }
    done += static_cast<size_t>(n);
  }
  return platform::Success{};
}

platform::Result<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd entry{output_fd_, POLLIN, 0};
    int ready = ::poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0)
      return ErrnoError(errno, "poll child");
    if (ready == 0)
      return platform::Error{platform::ErrorDomain::kErrno, ETIMEDOUT,
                             "child did not answer in time"};
    char buffer[4096];
    ssize_t n = ::read(output_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return ErrnoError(errno, "read from child");
    if (n == 0)
      return platform::Error{platform::ErrorDomain::kErrno, EPIPE, "child closed its output"};
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

void ChildProcess::CloseInput() {
  CloseFd(input_fd_);
}

void ChildProcess::Kill() {
  if (pid_ <= 0)
    return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ReapBlocking(pid_, status);
  pid_ = -1;
}

int ChildProcess::Wait(int timeout_ms) {
  if (pid_ <= 0)
    return -1;
  int status = 0;
  const bool ended = WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, timeout_ms);
  if (!ended) {
    Kill();
    return -1;
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ChildProcess::Stop() {
  if (pid_ <= 0)
    return -1;
  int status = 0;
  if (end_ == ChildEnd::kKill) {
    ::kill(pid_, SIGKILL);
    ReapBlocking(pid_, status);
    pid_ = -1;
    return status;
  }
  if (end_ == ChildEnd::kCloseInput)
    CloseInput();
  else
    ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + exit_grace_;
  for (;;) {
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_ || (done < 0 && errno != EINTR))
      break;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ReapBlocking(pid_, status);
      break;
    }
    std::this_thread::sleep_for(kExitPollMs);
  }
  pid_ = -1;
  return status;
}

platform::Result<std::string> FindSystemProgram(const std::string& program) {
  size_t size = ::confstr(_CS_PATH, nullptr, 0);
  std::string path(size, '\0');
  ::confstr(_CS_PATH, path.data(), size);
  path.resize(size > 0 ? size - 1 : 0);
  std::istringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = dir + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return platform::Error{platform::ErrorDomain::kErrno, ENOENT,
                         program + " is not in the system PATH " + path};
}

}  // namespace tests
