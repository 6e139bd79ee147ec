// Helpers for the tests of platform/cad and of what works on drawings (the compare engine):
// a temporary folder, and fixture scripts run with Debian's python3 (the one that has
// ezdxf). Library platform_cad_testing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/test_folder.h"

namespace platform::cad::testing {

// A fresh folder under the temp directory, removed with everything in it on destruction.
using TempFolder = platform::fs::ScratchFolder;

// How a command or script ended and what it printed.
struct ScriptRun {
  int exit_code = -1;           // -1 when it could not be started or ended by a signal
  std::string output;           // stdout, then stderr
  std::string standard_output;  // stdout alone: what a script prints as its result
};

// Runs a shell command line (the caller quotes).
ScriptRun run_command(const std::string& command);
// The standard output of a shell command alone; a command that fails adds
// "\nexit status N", so that a test's message shows the failure.
std::string command_output(const std::string& command);

// Runs the Python script with the arguments (each passed as one word).
ScriptRun run_python_script(const std::filesystem::path& script,
                            const std::vector<std::string>& args);
// Runs Python code given as text ("python3 -c"), likewise.
ScriptRun run_python_code(const std::string& code, const std::vector<std::string>& args);

// Runs platform/cad/testdata/<script> with the arguments.
ScriptRun run_fixture_script(const std::string& script, const std::vector<std::string>& args);

// The end points of the drawing's lines, as ezdxf reads them, one line each:
// "(0.0, 0.0)-(5.0, 5.0)".
std::string lines_of(const std::filesystem::path& drawing);

std::string read_text(const std::filesystem::path& path);
void write_text(const std::filesystem::path& path, const std::string& text);

}  // namespace platform::cad::testing
