// Test helpers of the compare engine: a temporary folder, the fixture script that writes
// the drawing pairs (run with Debian's python3, which has ezdxf), and a host that records.
// Library compare_engine_testing.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "compare/engine/compare_host.h"
#include "platform/cad/test_support.h"

namespace compare::testing {

// A fresh folder under the temp directory, removed with everything in it on destruction.
class TempFolder : public platform::cad::testing::TempFolder {
 public:
  TempFolder() : platform::cad::testing::TempFolder("compare-test") {}
  std::string operator/(const std::string& name) const { return (path() / name).string(); }
};

using ScriptRun = platform::cad::testing::ScriptRun;

// Runs compare/engine/testdata/<script> with the arguments (each passed as one word).
ScriptRun RunFixtureScript(const std::string& script, const std::vector<std::string>& args);

// The path of a file that make_pairs.py writes (kinds.dwg, a.dwg, b.dwg, cases.txt, ...),
// into a folder of its own made on first use and kept for the rest of the test program.
std::string PairFixture(const std::string& name);

// One line of cases.txt or styles.txt: "handle expected kind property".
struct FixtureCase {
  std::string handle;
  std::string expected;  // changed, same, only1, only2
  std::string kind;
  std::string property;
};
std::vector<FixtureCase> ReadCases(const std::string& name);

// The lines of a text file, without their line ends.
std::vector<std::string> ReadLines(const std::string& path);

// Records every call as a line of text; answers questions with `answer`.
class RecordingHost : public CCompareHost {
 public:
  void Print(const std::string& text) override { printed += text; }
  void SetProgressMeter(const std::string& label, int minPos, int maxPos) override {
    events.push_back("meter " + label + " " + std::to_string(minPos) + " " +
                     std::to_string(maxPos));
  }
  void SetProgressMeterPos(int pos) override { lastPos = pos; }
  void RestoreStatusBar() override { events.push_back("restore"); }
  int MessageBox(const std::string& text, int flags) override {
    boxes.push_back(text);
    boxFlags.push_back(flags);
    return answer;
  }
  bool IsDrawingOpen(const std::string& path) override {
    for (const std::string& open : openDrawings) {
      if (open == path)
        return true;
    }
    return false;
  }
  void PumpPendingMessages() override { ++pumped; }
  void Highlight(const platform::cad::Entity* entity) override { highlighted.push_back(entity); }

  std::string printed;
  std::vector<std::string> events;
  std::vector<std::string> boxes;
  std::vector<int> boxFlags;
  std::vector<std::string> openDrawings;
  std::vector<const platform::cad::Entity*> highlighted;
  int answer = IDNO;
  int lastPos = -1;
  int pumped = 0;
};

// Two drawings open by path; everything sent is recorded as "path|text".
class OpenDrawingsHost : public RecordingHost {
 public:
  platform::cad::Database* FindOpenDrawingDatabase(const std::string& path) override {
    auto found = open.find(path);
    return found != open.end() ? found->second : nullptr;
  }
  platform::cad::Database* WorkingDatabase() override { return working; }
  bool SendToOpenDrawing(const std::string& path, const std::string& command) override {
    if (FindOpenDrawingDatabase(path) == nullptr)
      return false;
    sent.push_back(path + "|" + command);
    return true;
  }
  void EnableViewSync() override { ++syncEnabled; }
  void SkipZoomEnd() override { ++zoomSkips; }

  std::map<std::string, platform::cad::Database*> open;
  platform::cad::Database* working = nullptr;
  std::vector<std::string> sent;
  int syncEnabled = 0;
  int zoomSkips = 0;
};

}  // namespace compare::testing
