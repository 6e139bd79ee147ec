#include "platform/process/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/fs/fd_io.h"
#include "platform/fs/win_error.h"

namespace platform::process {
namespace {

// How often a bounded wait looks whether the child has ended.
constexpr std::chrono::milliseconds kWaitPollMs{5};
// Descriptors passed to the child are first moved above this number, so that placing
// one onto its number cannot clobber another still to be placed.
constexpr int kHighFdFloor = 64;
// The exit code of a child whose program could not be run.
constexpr int kExecFailedExitCode = 127;

Error start_error(int err, const std::string& program) {
  return Error{ErrorDomain::kWindows, fs::windows_code_from_errno(err),
               "cannot start " + program + ": " + std::strerror(err)};
}

// The descriptors of a start; what the holder does not keep is closed with it.
struct StartFds {
  fs::UniqueFd child_end[3];   // stdin, stdout, stderr as the child gets them
  fs::UniqueFd parent_end[3];  // the holder's pipe ends
  fs::UniqueFd report_read;
  fs::UniqueFd report_write;  // the child writes exec's errno here
};

Result<void> prepare_stream(int which, Stream stream, const std::filesystem::path& file,
                            mode_t mode, StartFds& fds) {
  int pair[2];
  switch (stream) {
    case Stream::kInherit:
      return Success{};
    case Stream::kPipe:
      if (::pipe2(pair, O_CLOEXEC) != 0)
        return start_error(errno, "a pipe");
      // The child reads its input and writes its output.
      fds.child_end[which].reset(which == 0 ? pair[0] : pair[1]);
      fds.parent_end[which].reset(which == 0 ? pair[1] : pair[0]);
      return Success{};
    case Stream::kNull:
      fds.child_end[which].reset(
          ::open("/dev/null", (which == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC));
      break;
    case Stream::kFile:
      if (which == 0)
        return fs::windows_error(fs::ERROR_INVALID_PARAMETER);
      fds.child_end[which].reset(
          ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, mode));
      break;
  }
  if (!fds.child_end[which].valid())
    return start_error(errno, stream == Stream::kNull ? "/dev/null" : file.string());
  return Success{};
}

// The starter's environment with the options' entries in place of its values of their
// names; empty when the options change nothing (the child then takes `environ`).
std::vector<std::string> child_environment(const ProcessOptions& options) {
  std::vector<std::string> entries;
  if (options.environment.empty())
    return entries;
  auto named_in_options = [&](std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find('='));
    for (const std::string& set : options.environment)
      if (std::string_view(set).substr(0, set.find('=')) == name)
        return true;
    return false;
  };
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!named_in_options(*entry))
      entries.emplace_back(*entry);
  entries.insert(entries.end(), options.environment.begin(), options.environment.end());
  return entries;
}

// In the forked child: only async-signal-safe calls. Never returns.
[[noreturn]] void run_child(char* const* argv, char* const* envp, const ProcessOptions& options,
                            StartFds& fds, pid_t parent, bool detach) {
  if (detach) {
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild != 0)
      ::_exit(grandchild < 0 ? kExecFailedExitCode : 0);
  } else if (options.own_group) {
    ::setpgid(0, 0);
  }
  if (options.end_with_starter) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
      ::_exit(kExecFailedExitCode);
  }
  int placed[3 + 16];
  int targets[3 + 16];
  int count = 0;
  for (int which = 0; which < 3; ++which) {
    if (fds.child_end[which].valid()) {
      placed[count] = ::fcntl(fds.child_end[which].get(), F_DUPFD_CLOEXEC, kHighFdFloor);
      targets[count++] = which;
    }
  }
  for (const PassedFd& passed : options.passed_fds) {
    if (count == static_cast<int>(sizeof placed / sizeof placed[0]))
      break;
    placed[count] = ::fcntl(passed.parent_fd, F_DUPFD_CLOEXEC, kHighFdFloor);
    targets[count++] = passed.child_fd;
  }
  for (int i = 0; i < count; ++i)
    ::dup2(placed[i], targets[i]);  // dup2 clears close-on-exec on the target
  if (options.search_path)
    ::execvpe(argv[0], argv, envp);
  else
    ::execve(argv[0], argv, envp);
  int error = errno;
  // Four bytes into an empty pipe of our own: the write is not cut short.
  (void)!::write(fds.report_write.get(), &error, sizeof error);
  ::_exit(kExecFailedExitCode);
}

// Forks and runs argv; the child's pid, after its exec succeeded.
Result<pid_t> launch(const std::vector<std::string>& argv, const ProcessOptions& options,
                     StartFds& fds, bool detach) {
  if (argv.empty() || options.passed_fds.size() > 16)
    return fs::windows_error(fs::ERROR_INVALID_PARAMETER);
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // Made before the fork: the child may not allocate.
  std::vector<std::string> environment = child_environment(options);
  std::vector<char*> envp;
  for (std::string& entry : environment)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  char* const* child_envp = environment.empty() ? environ : envp.data();
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0)
    return start_error(errno, "a pipe");
  fds.report_read.reset(report[0]);
  fds.report_write.reset(report[1]);
  const Stream streams[3] = {options.input, options.output, options.error};
  const std::filesystem::path* files[3] = {nullptr, &options.output_file, &options.error_file};
  for (int which = 0; which < 3; ++which) {
    Result<void> ready = prepare_stream(which, streams[which], files[which] ? *files[which] : "",
                                        options.file_mode, fds);
    if (!ready.ok())
      return ready.error();
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0)
    return start_error(errno, argv[0]);
  if (pid == 0)
    run_child(args.data(), child_envp, options, fds, parent, detach);
  // Both sides set the group, so that a signal to the group cannot race the child's setpgid.
  if (options.own_group && !detach)
    ::setpgid(pid, pid);
  fds.report_write.reset();
  for (fs::UniqueFd& end : fds.child_end)
    end.reset();
  int exec_error = 0;
  fs::ReadOutcome got = fs::read_exact(fds.report_read.get(), &exec_error, sizeof exec_error);
  if (detach) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (got.bytes == sizeof exec_error) {
    if (!detach) {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    return start_error(exec_error, argv[0]);
  }
  return pid;
}

}  // namespace

Result<Process> Process::start(const std::vector<std::string>& argv,
                               const ProcessOptions& options) {
  StartFds fds;
  Result<pid_t> pid = launch(argv, options, fds, /*detach=*/false);
  if (!pid.ok())
    return pid.error();
  Process process;
  process.pid_ = pid.value();
  process.own_group_ = options.own_group;
  process.end_by_ = options.end;
  process.end_grace_ = options.end_grace;
  process.input_ = std::move(fds.parent_end[0]);
  process.output_ = std::move(fds.parent_end[1]);
  process.error_ = std::move(fds.parent_end[2]);
  return process;
}

Result<void> start_detached(const std::vector<std::string>& argv, ProcessOptions options) {
  // A detached child has no holder: no pipes to it, and it outlives its starter.
  options.own_group = false;
  options.end_with_starter = false;
  for (Stream* stream : {&options.input, &options.output, &options.error}) {
    if (*stream == Stream::kPipe)
      *stream = Stream::kNull;
  }
  StartFds fds;
  Result<pid_t> pid = launch(argv, options, fds, /*detach=*/true);
  if (!pid.ok())
    return pid.error();
  return Success{};
}

Process::Process(Process&& other) noexcept {
  take(std::move(other));
}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    release_all();
    take(std::move(other));
  }
  return *this;
}

Process::~Process() {
  release_all();
}

void Process::take(Process&& other) noexcept {
  pid_ = std::exchange(other.pid_, -1);
  reaped_ = std::exchange(other.reaped_, false);
  status_ = std::exchange(other.status_, -1);
  own_group_ = other.own_group_;
  end_by_ = other.end_by_;
  end_grace_ = other.end_grace_;
  input_ = std::move(other.input_);
  output_ = std::move(other.output_);
  error_ = std::move(other.error_);
}

void Process::release_all() {
  if (pid_ > 0)
    end();
  input_.reset();
  output_.reset();
  error_.reset();
  pid_ = -1;
  reaped_ = false;
  status_ = -1;
}

Result<void> Process::write_input(std::string_view bytes) {
  // A dead child gives EPIPE instead of ending the caller.
  const int err = fs::write_all_to_pipe(input_.get(), bytes);
  if (err != 0)
    return Error{ErrorDomain::kWindows, fs::windows_code_from_errno(err),
                 "cannot write to process " + std::to_string(pid_) + ": " + std::strerror(err)};
  return Success{};
}

std::optional<int> Process::try_wait() {
  if (pid_ <= 0)
    return std::nullopt;
  if (reaped_)
    return status_;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid_, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == 0)
    return std::nullopt;
  // ECHILD: someone else reaped it; it is gone all the same.
  reaped_ = true;
  status_ = done == pid_ ? status : -1;
  return status_;
}

std::optional<int> Process::wait_for(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (std::optional<int> status = try_wait())
      return status;
    if (pid_ <= 0 || std::chrono::steady_clock::now() >= deadline)
      return std::nullopt;
    std::this_thread::sleep_for(kWaitPollMs);
  }
}

int Process::wait() {
  if (pid_ <= 0)
    return -1;
  if (!reaped_) {
    int status = 0;
    pid_t done;
    do {
      done = ::waitpid(pid_, &status, 0);
    } while (done < 0 && errno == EINTR);
    reaped_ = true;
    status_ = done == pid_ ? status : -1;
  }
  return status_;
}

void Process::signal(int signal_number) {
  if (pid_ <= 0)
    return;
  if (own_group_)
    ::kill(-pid_, signal_number);
  else if (!reaped_)
    ::kill(pid_, signal_number);
}

int Process::kill() {
  signal(SIGKILL);
  return wait();
}

int Process::end() {
  if (pid_ <= 0)
    return -1;
  if (reaped_) {
    // The leader is gone; helpers of its group may be left.
    if (own_group_)
      signal(SIGKILL);
    return status_;
  }
  if (end_by_ == EndBy::kKill)
    return kill();
  if (end_by_ == EndBy::kCloseInput)
    close_input();
  else
    signal(SIGTERM);
  if (wait_for(end_grace_)) {
    if (own_group_)
      signal(SIGKILL);
    return status_;
  }
  return kill();
}

int exit_code_of(int status) {
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace platform::process
