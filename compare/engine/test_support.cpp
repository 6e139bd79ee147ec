#include "compare/engine/test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace compare_testing {

namespace {

std::string ShellWord(const std::string& word) {
  std::string out = "'";
  for (char c : word)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "compare-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ScriptRun RunFixtureScript(const std::string& script, const std::vector<std::string>& args) {
  std::string command =
      "PATH=\"$(getconf PATH)\" python3 " +
      ShellWord(std::string(ATELION_SOURCE_DIR) + "/compare/engine/testdata/" + script);
  for (const std::string& arg : args)
    command += " " + ShellWord(arg);
  command += " 2>&1";
  ScriptRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return run;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.output.append(buffer, n);
  int status = ::pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string PairFixture(const std::string& name) {
  static TempFolder* folder = [] {
    auto* made = new TempFolder;  // lives as long as the test program
    ScriptRun run = RunFixtureScript("make_pairs.py", {made->path().string()});
    if (run.exit_code != 0)
      throw std::runtime_error("make_pairs.py failed: " + run.output);
    return made;
  }();
  return *folder / name;
}

std::vector<FixtureCase> ReadCases(const std::string& name) {
  std::vector<FixtureCase> cases;
  for (const std::string& line : ReadLines(PairFixture(name))) {
    std::istringstream in(line);
    FixtureCase c;
    in >> c.handle >> c.expected >> c.kind >> c.property;
    cases.push_back(c);
  }
  return cases;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty())
      lines.push_back(line);
  }
  return lines;
}

}  // namespace compare_testing
