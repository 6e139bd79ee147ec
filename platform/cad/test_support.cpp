#include "platform/cad/test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "testkit/file_bytes.h"

namespace platform::cad::testing {

namespace {

// Single-quotes a word for the shell.
std::string shell_word(const std::string& word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Runs a shell command, appending its standard output; its wait status (-1 when it could
// not be started).
int read_command(const std::string& command, std::string* output) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return -1;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    output->append(buffer, n);
  return ::pclose(pipe);
}

// Debian's python3 with `program` (shell words) and the arguments.
ScriptRun run_python(const std::string& program, const std::vector<std::string>& args) {
  std::string command = "PATH=\"$(getconf PATH)\" python3 " + program;
  for (const std::string& arg : args)
    command += " " + shell_word(arg);
  return run_command(command);
}

}  // namespace

ScriptRun run_fixture_script(const std::string& script, const std::vector<std::string>& args) {
  return run_python_script(
      std::filesystem::path(ATELION_SOURCE_DIR) / "platform/cad/testdata" / script, args);
}

ScriptRun run_python_script(const std::filesystem::path& script,
                            const std::vector<std::string>& args) {
  return run_python(shell_word(script.string()), args);
}

ScriptRun run_python_code(const std::string& code, const std::vector<std::string>& args) {
  return run_python("-c " + shell_word(code), args);
}

std::string lines_of(const std::filesystem::path& drawing) {
  return run_python_code(
             "import ezdxf, sys\n"
             "for l in ezdxf.readfile(sys.argv[1]).modelspace().query('LINE'):\n"
             "    print(f'{tuple(l.dxf.start)[:2]}-{tuple(l.dxf.end)[:2]}')\n",
             {drawing.string()})
      .output;
}

ScriptRun run_command(const std::string& command) {
  ScriptRun run;
  // Standard error goes to a file of its own, so that what a script prints as its result
  // is never mixed with a library's warnings.
  char errors_path[] = "/tmp/atelion-script-errors-XXXXXX";
  const int errors_fd = ::mkstemp(errors_path);
  if (errors_fd < 0)
    return run;
  ::close(errors_fd);
  const int status = read_command(command + " 2>" + shell_word(errors_path), &run.standard_output);
  run.output = run.standard_output + read_text(errors_path);
  ::unlink(errors_path);
  run.exit_code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string command_output(const std::string& command) {
  std::string output;
  const int status = read_command(command, &output);
  if (status != 0)
    output += "\nexit status " + std::to_string(status);
  return output;
}

std::string read_text(const std::filesystem::path& path) {
  return testkit::ReadFileBytes(path);
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

}  // namespace platform::cad::testing
