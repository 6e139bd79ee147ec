// The driver process of a PDF printer that saves after the plot has returned (PDFCreator):
//   pdf_printer_driver <held sheet> <target> <jobs.log> [<program> [<arguments>...]]
// saves the held sheet as the target (place_file), then runs the program
// with its arguments, as the printer's "run a program after saving" setting asks, and
// waits for it for at most kDriverProgramTimeoutMs. Exit code 0 when all went well.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/cad/plot/devices/print_spooler.h"
#include "platform/fs/unique_fd.h"
#include "platform/process/process.h"

namespace {

void append_line(const char* log, const std::string& line) {
  platform::fs::UniqueFd fd(::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!fd.valid())
    return;
  std::string text = line + "\n";
  // A log line for the tests; a driver does not fail its job over it.
  (void)!::write(fd.get(), text.data(), text.size());
}

// Runs argv and waits for it within the time-out (it is killed then); its exit code,
// or -1.
int run_and_wait(const std::vector<std::string>& argv) {
  platform::Result<platform::process::Process> program = platform::process::Process::start(argv);
  if (!program.ok())
    return -1;
  std::optional<int> status = program.value().wait_for(
      std::chrono::milliseconds(platform::cad::plot::kDriverProgramTimeoutMs));
  return status ? platform::process::exit_code_of(*status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4)
    return 2;
  const char* log = argv[3];
  platform::Result<void> saved = platform::cad::plot::place_file(argv[1], argv[2]);
  if (!saved.ok()) {
    append_line(log, std::string("cannot save: ") + saved.error().message);
    return 1;
  }
  append_line(log, std::string("saved ") + argv[2]);
  if (argc == 4)
    return 0;
  int code = run_and_wait(std::vector<std::string>(argv + 4, argv + argc));
  append_line(log, std::string("ran ") + argv[4] + ": " + std::to_string(code));
  return code == 0 ? 0 : 1;
}
