/*
 * Spawns a child and keeps its process id until the child is reaped, by Kill or by a Wait that
 * sees it end. An id of -1 means there is nothing left to end: a move leaves it in the source, and
 * Kill and Wait return at once on it. So one holder reaps each child, and Kill may be repeated.
 */
#include "tests/support/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace tests {

platform::Result<ChildProcess> ChildProcess::Start(const std::string& program,
                                                   const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // Returns the error number itself rather than setting errno; the program is taken as a path,
  // with no PATH search.
  int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0)
    return platform::Error{error, "cannot start " + program + ": " + std::strerror(error)};
  return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Kill();
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  Kill();
}

void ChildProcess::Kill() {
  if (pid_ <= 0)
    return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

int ChildProcess::Wait(int timeout_ms) {
  if (pid_ <= 0)
    return -1;
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the child runs, so the poll goes on.
  const bool ended = WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, timeout_ms);
  if (!ended) {
    Kill();
    return -1;
  }
  // Already reaped: keeping the id would let the destructor signal an unrelated process that
  // reused it.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tests
