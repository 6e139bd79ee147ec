// Test helper: a child program with its standard input and output on pipes.
//
// Move-only; a child still running when its holder goes is killed by its process id
// and reaped, also when the test fails half-way. For tests only. Thread: the test's.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace platform::fs {

class ChildProcess {
 public:
  // Starts `argv[0]` with the arguments; throws when it cannot be started.
  explicit ChildProcess(const std::vector<std::string>& argv) {
    int to_child[2], from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe");
    if (::pipe2(from_child, O_CLOEXEC) != 0) {
      ::close(to_child[0]);
      ::close(to_child[1]);
      throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int rc = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    stdin_fd_ = to_child[1];
    stdout_fd_ = from_child[0];
    if (rc != 0) {
      pid_ = -1;
      throw std::runtime_error("cannot start " + argv[0]);
    }
  }
  ~ChildProcess() { end(); }
  ChildProcess(ChildProcess&& other) noexcept
      : pid_(std::exchange(other.pid_, -1)),
        stdin_fd_(std::exchange(other.stdin_fd_, -1)),
        stdout_fd_(std::exchange(other.stdout_fd_, -1)),
        pending_(std::move(other.pending_)) {}
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The next line the child writes, without its LF; nullopt at its end or after
  // `timeout`.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      std::size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      // Looks at least once, also when the time is already up.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd ready{stdout_fd_, POLLIN, 0};
      int wait_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
      if (::poll(&ready, 1, wait_ms) <= 0)
        return std::nullopt;
      char block[256];
      ssize_t n = ::read(stdout_fd_, block, sizeof block);
      if (n <= 0)
        return std::nullopt;
      pending_.append(block, static_cast<std::size_t>(n));
    }
  }

  // Closes the child's standard input: the helper's sign to finish.
  void close_input() {
    if (stdin_fd_ >= 0)
      ::close(stdin_fd_);
    stdin_fd_ = -1;
  }

  // Kills the child at once (SIGKILL) and reaps it.
  void kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

  // Waits up to `timeout` for the child to exit; its exit status, or nullopt (it is
  // then killed).
  std::optional<int> wait(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0) {
      int status = 0;
      pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() >= deadline)
        break;
      ::usleep(kPollIntervalMicroseconds);
    }
    kill();
    return std::nullopt;
  }

 private:
  // How often wait() looks whether the child is gone.
  static constexpr useconds_t kPollIntervalMicroseconds = 5000;

  void end() {
    close_input();
    kill();
    if (stdout_fd_ >= 0)
      ::close(stdout_fd_);
    stdout_fd_ = -1;
  }

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  std::string pending_;
};

}  // namespace platform::fs
