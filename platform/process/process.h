// A child process, owned by a move-only holder: started with its pipes, optionally in a
// process group (or session) of its own, waited for with a deadline, and ended and
// reaped when the holder goes.
//
// start() forks and runs the program; a program that cannot be run fails start() (the
// child reports exec's errno over a close-on-exec pipe), so a started Process always runs
// the program asked for. A child that leads its own group gets every signal as a group:
// the helpers it starts end with it. The pipes' ends that the holder keeps are closed
// with it.
// Thread: the one that started it (waiting and ending reap the child, which only its
// holder may do).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/unique_fd.h"
#include "platform/result.h"

namespace platform::process {

// How long a child that is asked to end (input closed, SIGTERM) may take by default
// before it gets SIGKILL.
inline constexpr std::chrono::milliseconds kEndGraceMs{3000};

// Where a standard stream of the child goes.
enum class Stream {
  kInherit,  // the caller's
  kPipe,     // a pipe to the holder (input_fd, output_fd, error_fd)
  kNull,     // /dev/null
  kFile,     // appended to the file the options name (made when missing)
};

// How the holder ends a child that still runs when it goes (or on end()).
enum class EndBy {
  kKill,        // SIGKILL at once
  kCloseInput,  // close its input pipe (programs that end on that), SIGKILL after the grace
  kTerminate,   // SIGTERM, SIGKILL after the grace
};

// A descriptor of the caller's that the child gets as `child_fd` (the caller keeps and
// closes its own copy).
struct PassedFd {
  int parent_fd = -1;
  int child_fd = -1;
};

struct ProcessOptions {
  Stream input = Stream::kInherit;  // kFile is not offered for input
  Stream output = Stream::kInherit;
  Stream error = Stream::kInherit;
  std::filesystem::path output_file;  // for output kFile
  std::filesystem::path error_file;   // for error kFile
  mode_t file_mode = 0644;            // of a file made for kFile, before the umask
  std::vector<PassedFd> passed_fds;
  // Looks the program up in PATH when its name holds no '/'.
  bool search_path = false;
  // The child leads a process group of its own; signals go to the whole group.
  bool own_group = false;
  // The child gets SIGKILL when the thread that started it ends, so that a crashed host
  // leaves nothing behind.
  bool end_with_starter = false;
  EndBy end = EndBy::kKill;
  std::chrono::milliseconds end_grace = kEndGraceMs;
  // "NAME=VALUE" entries the child gets in place of the starter's values of those names.
  std::vector<std::string> environment;
};

class Process {
 public:
  // Starts argv[0] with the arguments. Errors: Windows codes of the failed call
  // (ERROR_FILE_NOT_FOUND for a program that is not there), ERROR_INVALID_PARAMETER for
  // an empty argv or input kFile.
  static Result<Process> start(const std::vector<std::string>& argv,
                               const ProcessOptions& options = {});

  Process() = default;
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  // Ends a child that still runs as its options say, and reaps it.
  ~Process();

  // -1 for a holder that holds nothing. Stays the child's id after it was reaped (its
  // group may still have members).
  pid_t pid() const { return pid_; }
  bool reaped() const { return reaped_; }

  int input_fd() const { return input_.get(); }
  int output_fd() const { return output_.get(); }
  int error_fd() const { return error_.get(); }
  // Writes all of `bytes` to the child's input pipe; a child that is gone gives an error
  // (EPIPE's code), never SIGPIPE.
  Result<void> write_input(std::string_view bytes);
  void close_input() { input_.reset(); }

  // The raw wait status once the child has ended (reaping it); nothing while it runs.
  std::optional<int> try_wait();
  // The same, waiting up to `timeout`.
  std::optional<int> wait_for(std::chrono::milliseconds timeout);
  // Waits as long as it takes.
  int wait();

  // Sends `signal_number` to the child, or to its whole group when it leads one (also
  // after the leader was reaped, for the members left).
  void signal(int signal_number);
  // SIGKILL (to the group when it leads one), then reaps; the raw wait status.
  int kill();
  // Ends the child as its options say and reaps it; the raw wait status (that of its
  // earlier end when it was reaped already; -1 for an empty holder).
  int end();

 private:
  void take(Process&& other) noexcept;
  void release_all();

  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = -1;
  bool own_group_ = false;
  EndBy end_by_ = EndBy::kKill;
  std::chrono::milliseconds end_grace_ = kEndGraceMs;
  fs::UniqueFd input_;
  fs::UniqueFd output_;
  fs::UniqueFd error_;
};

// Starts argv[0] in a session of its own and lets it go: nobody waits for it or ends it
// (a shell open). Errors as Process::start.
Result<void> start_detached(const std::vector<std::string>& argv, ProcessOptions options = {});

// The exit code of a raw wait status; -1 when the child ended by a signal.
int exit_code_of(int status);

}  // namespace platform::process
