/*
 * Runs an object storage server as a Python child process for as long as an ObjstoreServer lives.
 * The constructor makes a temporary root folder, starts the script on it and blocks until the
 * child prints its port into a pipe. The destructor ends the child and then removes the folder. A
 * step that fails leaves its reason in error_.
 */
#include "testing/objstore/objstore_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace testing_objstore {
namespace {

// mkdtemp writes the real name over the X characters in place, so the string must be writable. An
// empty path means failure.
std::filesystem::path make_temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "objstore-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    return {};
  return pattern;
}

// Reads the child's first line ("PORT <n>") within the start time-out.
int read_port(int fd, std::string& error) {
  std::string line;
  // Fixed once, so output that trickles in does not extend the wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (line.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      error = "the server did not announce its port in time";
      return 0;
    }
    pollfd waiting{fd, POLLIN, 0};
    // A time-out or an interrupted poll goes back to the loop head, where the deadline decides.
    if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
      continue;
    char buffer[256];
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      error = "the server ended before it announced its port";
      return 0;
    }
    line.append(buffer, static_cast<size_t>(got));
  }
  if (!line.starts_with("PORT ")) {
    error = "unexpected first line from the server: " + line;
    return 0;
  }
  // Skips the five characters of "PORT " and stops at the newline: "PORT 8123\n" gives 8123.
  return std::atoi(line.c_str() + 5);
}

}  // namespace

ObjstoreServer::ObjstoreServer(const ServerOptions& options) : root_(make_temp_folder()) {
  if (root_.empty()) {
    error_ = "cannot make a temporary folder";
    return;
  }
  std::vector<std::string> args = {"/usr/bin/python3",
                                   OBJSTORE_SERVER_SCRIPT,
                                   "--root",
                                   root_.string(),
                                   "--key",
                                   options.key_id + ":" + options.secret,
                                   "--fail-part",
                                   std::to_string(options.fail_part),
                                   "--delay-ms",
                                   std::to_string(options.delay_ms),
                                   "--min-part-size",
                                   std::to_string(options.min_part_size)};
  // The pointers lead into the strings of args, which must not change before execv.
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  // Both ends close at exec; the copy that dup2 puts on standard output does not inherit the flag
  // and stays open.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    error_ = "cannot make a pipe";
    return;
  }
  pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // The server must not outlive a test process that crashes.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no signal would come. A changed parent id
    // reveals that.
    if (::getppid() != parent)
      ::_exit(127);
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  if (pid_ < 0) {
    ::close(pipe_fds[0]);
    error_ = "cannot start the server";
    return;
  }
  // The parent's write end is closed by now, so a child that dies gives end of file here instead
  // of using up the time-out.
  port_ = read_port(pipe_fds[0], error_);
  ::close(pipe_fds[0]);
}

ObjstoreServer::~ObjstoreServer() {
  // A failed fork leaves -1, which kill would take as every process it may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopTimeoutMs);
    int status = 0;
    // 0 means the child still runs; its pid or an error ends the loop.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Comes after the child has ended, so it cannot write into the folder meanwhile. The error code
  // overload keeps a failed removal from throwing out of the destructor.
  if (!root_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
}

std::string ObjstoreServer::ip_endpoint() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::string ObjstoreServer::host_endpoint() const {
  return "localhost:" + std::to_string(port_);
}

std::filesystem::path ObjstoreServer::object_path(const std::string& bucket,
                                                  const std::string& key) const {
  return root_ / bucket / key;
}

int ObjstoreServer::unfinished_upload_count() const {
  int count = 0;
  std::error_code ec;
  // With the error code overload a missing folder gives an empty range, so the count is 0.
  for (const auto& entry : std::filesystem::directory_iterator(root_ / ".uploads", ec)) {
    (void)entry;
    ++count;
  }
  return count;
}

}  // namespace testing_objstore
