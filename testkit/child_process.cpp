/*
 * Runs a child program for a test and talks to it over pipes, leaving the starting, signalling and
 * reaping to platform::process::Process. Start translates the test's options into that class's
 * own; ReadLine cuts the child's output into lines and keeps the rest in pending_ for the next
 * call. Kill, Wait and Stop finish by putting an empty Process in process_, and the pid check at
 * their head makes a further call do nothing.
 */
#include "testkit/child_process.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <utility>

namespace testkit {
namespace {

namespace process = platform::process;

platform::Error ErrnoError(int error, const std::string& what) {
  return platform::Error{platform::ErrorDomain::kErrno, error, what + ": " + std::strerror(error)};
}

process::EndBy EndByOf(ChildEnd end) {
  switch (end) {
    case ChildEnd::kKill:
      return process::EndBy::kKill;
    case ChildEnd::kCloseInput:
      return process::EndBy::kCloseInput;
    case ChildEnd::kTerminate:
      return process::EndBy::kTerminate;
  }
  return process::EndBy::kKill;
}

}  // namespace

platform::Result<ChildProcess> ChildProcess::Start(const std::string& program,
                                                   const std::vector<std::string>& arguments,
                                                   const ChildOptions& options) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  process::ProcessOptions start;
  start.input = options.input == ChildInput::kPipe   ? process::Stream::kPipe
                : options.input == ChildInput::kNull ? process::Stream::kNull
                                                     : process::Stream::kInherit;
  start.output = options.pipe_output ? process::Stream::kPipe : process::Stream::kInherit;
  if (!options.error_file.empty()) {
    start.error = process::Stream::kFile;
    start.error_file = options.error_file;
  }
  start.end_with_starter = options.end_with_starter;
  start.end = EndByOf(options.end);
  start.end_grace = options.exit_grace;
  platform::Result<process::Process> started = process::Process::start(argv, start);
  if (!started.ok())
    return started.error();
  ChildProcess child;
  child.process_ = std::move(started).value();
  return child;
}

platform::Result<void> ChildProcess::Write(const std::string& text) {
  return process_.write_input(text);
}

platform::Result<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  // Fixed once, so that interrupted polls and output that brings no newline yet do not start the
  // wait anew.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Looks in pending_ before polling, since one read can bring several lines: after "one\ntwo\n"
    // the first call returns "one" and leaves "two\n", which the next call returns without
    // touching the pipe.
    auto newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A negative time-out would make poll wait without end, so time that has run out becomes 0,
    // which still looks once.
    pollfd entry{process_.output_fd(), POLLIN, 0};
    int ready = ::poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0)
      return ErrnoError(errno, "poll child");
    if (ready == 0)
      return platform::Error{platform::ErrorDomain::kErrno, ETIMEDOUT,
                             "child did not answer in time"};
    char buffer[4096];
    ssize_t n = ::read(process_.output_fd(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return ErrnoError(errno, "read from child");
    // End of output: a last piece without a newline stays in pending_ and is not returned.
    if (n == 0)
      return platform::Error{platform::ErrorDomain::kErrno, EPIPE, "child closed its output"};
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

void ChildProcess::CloseInput() {
  process_.close_input();
}

void ChildProcess::Kill() {
  if (process_.pid() <= 0)
    return;
  process_.kill();
  process_ = process::Process();
}

int ChildProcess::Wait(int timeout_ms) {
  if (process_.pid() <= 0)
    return -1;
  std::optional<int> status = process_.wait_for(std::chrono::milliseconds(timeout_ms));
  if (!status) {
    Kill();
    return -1;
  }
  process_ = process::Process();
  return process::exit_code_of(*status);
}

int ChildProcess::Stop() {
  if (process_.pid() <= 0)
    return -1;
  // Unlike Wait, gives the status undecoded, so the caller applies WIFEXITED and its kin.
  int status = process_.end();
  process_ = process::Process();
  return status;
}

platform::Result<std::string> FindSystemProgram(const std::string& program) {
  // Asked with no buffer, confstr gives the size it needs with the closing NUL counted: for
  // "/bin:/usr/bin" that is 14, and the resize below brings the string back to 13. A result of 0
  // leaves the path empty, so the loop finds nothing and ENOENT is returned.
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

}  // namespace testkit
