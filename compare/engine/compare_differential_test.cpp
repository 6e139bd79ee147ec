// The engine against an independent comparer written on ezdxf (testdata/compare_ref.py):
// on the fixture pairs and on seeded random pairs both must list the same handles.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "compare/engine/compare_engine.h"
#include "compare/engine/test_support.h"

using compare::testing::PairFixture;
using compare::testing::RecordingHost;

namespace {

// Sets, because the two comparers need not list handles in the same order; equality means all
// three sets match.
struct Lists {
  std::set<std::string> changed, only1, only2;
  bool operator==(const Lists&) const = default;
};

// Lets a failed EXPECT_EQ print the handles of both sides instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Lists& lists) {
  auto put = [&out](const char* name, const std::set<std::string>& set) {
    out << name << ":";
    for (const std::string& h : set)
      out << " " << h;
    out << "\n";
  };
  put("changed", lists.changed);
  put("only1", lists.only1);
  put("only2", lists.only2);
  return out;
}

Lists Reference(const std::string& path1, const std::string& path2, double tolerance) {
  std::ostringstream tol;
  // 17 significant digits carry a double through text unchanged, so the script compares with
  // exactly the engine's tolerance.
  tol.precision(17);
  tol << tolerance;
  compare::testing::ScriptRun run =
      compare::testing::RunFixtureScript("compare_ref.py", {path1, path2, tol.str()});
  // Not an ASSERT, which cannot be used in a function that returns a value; the output is parsed
  // even after a failure.
  EXPECT_EQ(0, run.exit_code) << run.output;
  Lists lists;
  std::istringstream in(run.output);
  std::string what, handle;
  // The output is read as pairs of words: "changed 2F" puts 2F into changed. A first word other
  // than changed or only1 files its handle under only2.
  while (in >> what >> handle) {
    (what == "changed" ? lists.changed
     : what == "only1" ? lists.only1
                       : lists.only2)
        .insert(handle);
  }
  return lists;
}

Lists Engine(const std::string& path1, const std::string& path2, double tolerance) {
  RecordingHost host;
  CCompareEngine engine(host);
  // Must precede Compare, which copies the settings into each bucket.
  EXPECT_TRUE(engine.m_settings.SetTolerance(tolerance));
  // The result is only the answer to the closing question, so it is ignored; the differences are
  // in the lists.
  engine.Compare(path1, path2);
  // A list cut off at its cap could not match the full reference.
  EXPECT_FALSE(engine.ListsTruncated());
  return {{engine.m_changed.begin(), engine.m_changed.end()},
          {engine.m_onlyIn1.begin(), engine.m_onlyIn1.end()},
          {engine.m_onlyIn2.begin(), engine.m_onlyIn2.end()}};
}

}  // namespace

TEST(CompareDifferentialTest, EngineAndEzdxfComparerAgreeOnTheFixturePairs) {
  struct Case {
    const char* name;
    std::string path1, path2;
    double tolerance;
  } cases[] = {
      {"a b", PairFixture("a.dwg"), PairFixture("b.dwg"), 0.001},
      {"a b coarse", PairFixture("a.dwg"), PairFixture("b.dwg"), 0.01},
      {"b a", PairFixture("b.dwg"), PairFixture("a.dwg"), 0.001},
      {"kinds a", PairFixture("kinds.dwg"), PairFixture("a.dwg"), 0.001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lists reference = Reference(c.path1, c.path2, c.tolerance);
    // Two empty results would agree without proving anything, so the reference must find a change
    // or an entity missing from drawing 2.
    EXPECT_FALSE(reference.changed.empty() && reference.only1.empty());
    EXPECT_EQ(reference, Engine(c.path1, c.path2, c.tolerance));
  }
}

TEST(CompareDifferentialTest, EngineAndEzdxfComparerAgreeOnSeededRandomPairs) {
  compare::testing::TempFolder folder;
  // Fixed seeds make a failing pair reproducible; seed 1 gives r1a.dwg and r1b.dwg.
  for (int seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    std::string path1 = folder / ("r" + std::to_string(seed) + "a.dwg");
    std::string path2 = folder / ("r" + std::to_string(seed) + "b.dwg");
    compare::testing::ScriptRun run = compare::testing::RunFixtureScript(
        "make_random.py", {path1, path2, std::to_string(seed), "300"});
    // Without the generated drawings the comparisons below would mean nothing, so the test stops
    // here.
    ASSERT_EQ(0, run.exit_code) << run.output;
    Lists reference = Reference(path1, path2, 0.001);
    EXPECT_FALSE(reference.changed.empty());
    EXPECT_EQ(reference, Engine(path1, path2, 0.001));
  }
}
