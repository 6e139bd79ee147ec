#include "platform/web/chromium_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>
#include <utility>

#include "platform/web/errors.h"

namespace platform::web {
namespace {

// The fds Chromium's --remote-debugging-pipe reads commands from and writes replies to.
constexpr int kBrowserReadsFd = 3;
constexpr int kBrowserWritesFd = 4;
// Pipe ends are first moved above this number so the dup2 onto 3 and 4 cannot clobber them.
constexpr int kHighFdFloor = 10;
constexpr auto kReapPollMs = std::chrono::milliseconds(10);

bool reap(pid_t pid, bool wait) {
  int status = 0;
  pid_t done = ::waitpid(pid, &status, wait ? 0 : WNOHANG);
  return done == pid || (done < 0 && errno == ECHILD);
}

}  // namespace

Result<ChromiumProcess> ChromiumProcess::start(const std::vector<std::string>& argv,
                                               const std::filesystem::path& log_file) {
  if (argv.empty() || ::access(argv[0].c_str(), X_OK) != 0)
    return Error{kErrorEngineNotFound,
                 "no Chromium binary at " + (argv.empty() ? std::string() : argv[0])};
  int commands[2];
  int replies[2];
  if (::pipe2(commands, O_CLOEXEC) != 0)
    return Error{kErrorEngineStart, std::string("pipe: ") + std::strerror(errno)};
  if (::pipe2(replies, O_CLOEXEC) != 0) {
    ::close(commands[0]);
    ::close(commands[1]);
    return Error{kErrorEngineStart, std::string("pipe: ") + std::strerror(errno)};
  }
  std::vector<char*> args;
  for (const auto& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::string log = log_file.empty() ? std::string("/dev/null") : log_file.string();
  pid_t parent = ::getpid();

  pid_t pid = ::fork();
  if (pid < 0) {
    for (int fd : {commands[0], commands[1], replies[0], replies[1]})
      ::close(fd);
    return Error{kErrorEngineStart, std::string("fork: ") + std::strerror(errno)};
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
      ::_exit(127);
    int reads = ::fcntl(commands[0], F_DUPFD, kHighFdFloor);
    int writes = ::fcntl(replies[1], F_DUPFD, kHighFdFloor);
    ::dup2(reads, kBrowserReadsFd);
    ::dup2(writes, kBrowserWritesFd);
    int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    int null_in = ::open("/dev/null", O_RDONLY);
    if (null_in >= 0)
      ::dup2(null_in, 0);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  // Both sides set the group so that a kill of the group cannot race the child's setpgid.
  ::setpgid(pid, pid);
  ::close(commands[0]);
  ::close(replies[1]);
  ChromiumProcess process;
  process.pid_ = pid;
  process.to_browser_.reset(commands[1]);
  process.from_browser_.reset(replies[0]);
  return process;
}

ChromiumProcess::ChromiumProcess(ChromiumProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      reaped_(std::exchange(other.reaped_, false)),
      to_browser_(std::move(other.to_browser_)),
      from_browser_(std::move(other.from_browser_)) {}

ChromiumProcess& ChromiumProcess::operator=(ChromiumProcess&& other) noexcept {
  if (this != &other) {
    stop();
    pid_ = std::exchange(other.pid_, -1);
    reaped_ = std::exchange(other.reaped_, false);
    to_browser_ = std::move(other.to_browser_);
    from_browser_ = std::move(other.from_browser_);
  }
  return *this;
}

ChromiumProcess::~ChromiumProcess() {
  stop();
}

void ChromiumProcess::close_pipe() {
  to_browser_.reset();
  from_browser_.reset();
}

bool ChromiumProcess::wait_exit(std::chrono::milliseconds timeout) {
  if (pid_ < 0 || reaped_)
    return true;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (reap(pid_, false)) {
      reaped_ = true;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(kReapPollMs);
  }
}

void ChromiumProcess::stop() {
  if (pid_ < 0)
    return;
  close_pipe();
  // The group outlives the browser for a moment (helpers end when their channel closes):
  // always signal the group, also when the browser itself is already gone.
  ::kill(-pid_, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + kTerminateGraceMs;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!reaped_ && reap(pid_, false))
      reaped_ = true;
    if (reaped_ && live_group_members(pid_).empty())
      break;
    std::this_thread::sleep_for(kReapPollMs);
  }
  ::kill(-pid_, SIGKILL);
  if (!reaped_)
    reap(pid_, true);
  pid_ = -1;
  reaped_ = false;
}

std::vector<pid_t> live_group_members(pid_t group) {
  std::vector<pid_t> members;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line))
      continue;
    // pid (comm) state ppid pgrp ...: comm may hold spaces, so read after the last ')'.
    auto close = line.rfind(')');
    if (close == std::string::npos)
      continue;
    char state = 0;
    long ppid = 0;
    long pgrp = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld %ld", &state, &ppid, &pgrp) != 3)
      continue;
    if (pgrp == group && state != 'Z' && state != 'X')
      members.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return members;
}

}  // namespace platform::web
