// The driver process of a PDF printer that saves after the plot has returned (PDFCreator):
//   pdf_printer_driver <held sheet> <target> <jobs.log> [<program> [<arguments>...]]
// saves the held sheet as the target (through "<target>.part"), then runs the program
// with its arguments, as the printer's "run a program after saving" setting asks, and
// waits for it for at most kDriverProgramTimeoutMs. Exit code 0 when all went well.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/cad/plot/devices/print_spooler.h"
#include "platform/fs/unique_fd.h"

extern char** environ;

namespace {

constexpr int kPollMs = 10;

void append_line(const char* log, const std::string& line) {
  platform::fs::UniqueFd fd(::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!fd.valid())
    return;
  std::string text = line + "\n";
  // A log line for the tests; a driver does not fail its job over it.
  (void)!::write(fd.get(), text.data(), text.size());
}

// Runs argv and waits for it within the time-out; its exit code, or -1.
int run_and_wait(std::vector<char*> argv) {
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(platform::cad::plot::kDriverProgramTimeoutMs);
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0)
      return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4)
    return 2;
  const char* log = argv[3];
  platform::Result<void> saved = platform::cad::plot::place_file(argv[1], argv[2], true);
  if (!saved.ok()) {
    append_line(log, std::string("cannot save: ") + saved.error().message);
    return 1;
  }
  append_line(log, std::string("saved ") + argv[2]);
  if (argc == 4)
    return 0;
  int code = run_and_wait(std::vector<char*>(argv + 4, argv + argc));
  append_line(log, std::string("ran ") + argv[4] + ": " + std::to_string(code));
  return code == 0 ? 0 : 1;
}
