/*
 * Runs the fixture script and reads back the text files it writes. Every reader of cases starts at
 * PairFixture, whose first call runs make_pairs.py; later calls reuse that folder.
 */
#include "compare/engine/test_support.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace compare::testing {

ScriptRun RunFixtureScript(const std::string& script, const std::vector<std::string>& args) {
  return platform::cad::testing::run_python_script(
      std::filesystem::path(ATELION_SOURCE_DIR) / "compare/engine/testdata" / script, args);
}

std::string PairFixture(const std::string& name) {
  // If the script fails, the throw leaves the static unset, so the next call tries again.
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

}  // namespace compare::testing
