#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "compare/engine/compare_engine.h"
#include "compare/engine/test_support.h"
#include "platform/cad/db/database.h"

using compare::testing::FixtureCase;
using compare::testing::PairFixture;
using compare::testing::ReadCases;
using compare::testing::RecordingHost;

namespace {

std::set<std::string> Handles(const std::string& expected) {
  std::set<std::string> out;
  for (const FixtureCase& c : ReadCases("cases.txt")) {
    if (c.expected == expected)
      out.insert(c.handle);
  }
  return out;
}

std::set<std::string> AsSet(const std::vector<std::string>& list) {
  return {list.begin(), list.end()};
}

// After every comparison nothing is left filed or open and the side databases are gone.
void ExpectNothingLeft(const CCompareEngine& engine) {
  EXPECT_EQ(nullptr, engine.m_pDb1);
  EXPECT_EQ(nullptr, engine.m_pDb2);
  EXPECT_TRUE(engine.m_styles1.empty());
  EXPECT_TRUE(engine.m_styles2.empty());
  for (const EntityTypeBucket& bucket : engine.m_buckets) {
    EXPECT_TRUE(bucket.m_records1.empty());
    EXPECT_TRUE(bucket.m_records2.empty());
  }
  EXPECT_EQ(-1, engine.m_nCurrent);
}

constexpr const char* kIdenticalQuestion =
    "文件1与文件2的实体完全相同！是否立即打开对比文件进行浏览？";

}  // namespace

TEST(CompareDriverTest, IdenticalDrawingsGiveNoDifferenceAndTheAnswerIsReturned) {
  for (int answer : {IDNO, IDYES}) {
    RecordingHost host;
    host.answer = answer;
    CCompareEngine engine(host);
    EXPECT_EQ(answer == IDYES ? 1 : 0, engine.Compare(PairFixture("a.dwg"), PairFixture("a.dwg")));
    EXPECT_TRUE(engine.m_onlyIn1.empty());
    EXPECT_TRUE(engine.m_changed.empty());
    EXPECT_TRUE(engine.m_onlyIn2.empty());
    ASSERT_EQ(1u, host.boxes.size());
    EXPECT_EQ(kIdenticalQuestion, host.boxes[0]);
    EXPECT_EQ(MB_YESNO | MB_ICONQUESTION, host.boxFlags[0]);
    EXPECT_EQ("", host.printed);
    ExpectNothingLeft(engine);
    // Every drawing-1 text style found its partner by handle.
    EXPECT_FALSE(engine.m_settings.m_stylePairs.empty());
    EXPECT_EQ(std::vector<std::string>(
                  {"meter 正在读取文件1 0 10", "restore", "meter 正在读取文件2 0 10", "restore",
                   "meter 正在进行实体比较 0 " + std::to_string(ProgressTotal), "restore"}),
              host.events);
    EXPECT_EQ(ProgressTotal, host.lastPos);
    EXPECT_EQ(ProgressTotal, ProgressPos);  // one step per record and one per pair
  }
}

TEST(CompareDriverTest, EveryFiledEntityAndStyleIsClosedOnceCompared) {
  RecordingHost host;
  CCompareEngine engine(host);
  engine.m_strPath1 = PairFixture("a.dwg");
  engine.m_strPath2 = PairFixture("b.dwg");
  ASSERT_EQ(1, engine.ReadDrawings());
  ASSERT_GT(engine.m_pDb1->open_object_count(), 0u);
  engine.CompareAll();
  EXPECT_EQ(0u, engine.m_pDb1->open_object_count());
  EXPECT_EQ(0u, engine.m_pDb2->open_object_count());
  EXPECT_FALSE(engine.m_changed.empty());

  // A reset before comparing closes what was filed, too.
  ASSERT_EQ(1, engine.ReadDrawings());
  // Kept alive to look at it after the reset.
  std::unique_ptr<platform::cad::Database> db1 = std::move(engine.m_pDb1);
  ASSERT_GT(db1->open_object_count(), 0u);
  engine.Reset();
  EXPECT_EQ(0u, db1->open_object_count());
}

TEST(CompareDriverTest, ListsChangedAndOneSidedEntitiesAndCountsThem) {
  RecordingHost host;
  CCompareEngine engine(host);
  EXPECT_EQ(0, engine.Compare(PairFixture("a.dwg"), PairFixture("b.dwg")));
  EXPECT_EQ(Handles("changed"), AsSet(engine.m_changed));
  EXPECT_EQ(Handles("only1"), AsSet(engine.m_onlyIn1));
  EXPECT_EQ(Handles("only2"), AsSet(engine.m_onlyIn2));
  EXPECT_EQ(engine.m_changed.size(), AsSet(engine.m_changed).size());
  // The deleted circle's bucket is compared before the deleted multiline text's.
  ASSERT_EQ(2u, engine.m_onlyIn1.size());
  EXPECT_EQ(*Handles("only1").begin(), engine.m_onlyIn1[0]);  // circle made first
  size_t count = engine.m_changed.size() + engine.m_onlyIn1.size() + engine.m_onlyIn2.size();
  ASSERT_EQ(1u, host.boxes.size());
  EXPECT_EQ("\n文件1与文件2的实体有(" + std::to_string(count) +
                ")处不同的地方，是否立即打开对比文件进行浏览？",
            host.boxes[0]);
  EXPECT_EQ("", host.printed);
  ExpectNothingLeft(engine);
}

TEST(CompareDriverTest, ChangedHandlesDescendWithinABucket) {
  RecordingHost host;
  CCompareEngine engine(host);
  engine.Compare(PairFixture("a.dwg"), PairFixture("b.dwg"));
  // Line cases come first in the fixture; their bucket (lines) is compared after texts,
  // polylines, arcs, circles and ellipses, so find the run of line handles.
  std::set<std::string> lines;
  for (const FixtureCase& c : ReadCases("cases.txt")) {
    if (c.kind == "line" && c.expected == "changed")
      lines.insert(c.handle);
  }
  std::vector<std::string> run;
  for (const std::string& h : engine.m_changed) {
    if (lines.count(h))
      run.push_back(h);
  }
  ASSERT_EQ(lines.size(), run.size());
  EXPECT_TRUE(std::is_sorted(run.rbegin(), run.rend()));  // descending as text
}

TEST(CompareDriverTest, WithoutSameSourceNothingIsPaired) {
  RecordingHost host;
  CCompareEngine engine(host);
  engine.m_settings.m_bSameSource = 0;
  engine.Compare(PairFixture("a.dwg"), PairFixture("a.dwg"));
  EXPECT_TRUE(engine.m_changed.empty());
  EXPECT_FALSE(engine.m_onlyIn1.empty());
  EXPECT_EQ(AsSet(engine.m_onlyIn1), AsSet(engine.m_onlyIn2));
  EXPECT_EQ(static_cast<size_t>(ProgressTotal / 2), engine.m_onlyIn1.size());
}

TEST(CompareDriverTest, TheToleranceOfTheSettingsGovernsEveryKind) {
  RecordingHost host;
  CCompareEngine engine(host);
  ASSERT_TRUE(engine.m_settings.SetTolerance(0.01));
  engine.Compare(PairFixture("a.dwg"), PairFixture("b.dwg"));
  // Changes of 0.0011 now lie within the tolerance: only exact, text and vector changes,
  // arcs of polylines and the minor axis of the ellipse stay.
  std::set<std::string> changed = AsSet(engine.m_changed);
  for (const FixtureCase& c : ReadCases("cases.txt")) {
    if (c.kind == "line" && c.property == "startPoint") {
      EXPECT_EQ(0u, changed.count(c.handle));
    }
    if (c.kind == "text" && c.property == "textString") {
      EXPECT_EQ(1u, changed.count(c.handle));
    }
  }
  EXPECT_LT(engine.m_changed.size(), Handles("changed").size());
}

// The notice comes only when something was left out: a difference past a full list, or a
// bucket not compared once a list was full.
TEST(CompareDriverTest, ListsStopAtTheirCapAndSayWhenTheCountIsIncomplete) {
  constexpr const char* kNotice = "\n注意：差异超过列出上限，以下数量不完整。\n";
  struct Case {
    const char* name;
    std::vector<std::string> counts;  // circles, lines, points
    size_t listed;
    bool truncated;
  } cases[] = {
      // Circles fill the list of changes to 1001; the lines and the deleted points, in
      // buckets compared later, are skipped.
      {"later buckets skipped", {"1100", "1100", "3"}, 1001, true},
      {"exactly a full list", {"1001", "0", "0"}, 1001, false},
      {"one past a full list", {"1002", "0", "0"}, 1001, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    compare::testing::TempFolder folder;
    std::string many1 = folder / "many1.dwg";
    std::string many2 = folder / "many2.dwg";
    std::vector<std::string> args = {many1, many2};
    args.insert(args.end(), c.counts.begin(), c.counts.end());
    compare::testing::ScriptRun run = compare::testing::RunFixtureScript("make_many.py", args);
    ASSERT_EQ(0, run.exit_code) << run.output;
    RecordingHost host;
    CCompareEngine engine(host);
    engine.Compare(many1, many2);
    EXPECT_EQ(c.listed, engine.m_changed.size());
    EXPECT_TRUE(engine.m_onlyIn1.empty());
    EXPECT_EQ(c.truncated, engine.ListsTruncated());
    EXPECT_EQ(c.truncated ? kNotice : "", host.printed);
    ASSERT_EQ(1u, host.boxes.size());
    EXPECT_EQ("\n文件1与文件2的实体有(" + std::to_string(c.listed) +
                  ")处不同的地方，是否立即打开对比文件进行浏览？",
              host.boxes[0]);
    ExpectNothingLeft(engine);
  }
}

TEST(CompareDriverTest, OpenOrUnreadableDrawingsStopTheComparison) {
  {
    RecordingHost host;
    host.openDrawings = {PairFixture("b.dwg")};
    CCompareEngine engine(host);
    EXPECT_EQ(0, engine.Compare(PairFixture("a.dwg"), PairFixture("b.dwg")));
    EXPECT_EQ(
        std::vector<std::string>{"文件[" + PairFixture("b.dwg") + "]处于打开状态，请先关闭再重试."},
        host.boxes);
    EXPECT_EQ(MB_OK, host.boxFlags[0]);
    EXPECT_TRUE(host.events.empty());  // nothing read
    EXPECT_EQ(PairFixture("b.dwg"), engine.m_strPath2);
  }
  {
    RecordingHost host;
    CCompareEngine engine(host);
    std::string missing = PairFixture("missing.dwg");
    EXPECT_EQ(0, engine.Compare(PairFixture("a.dwg"), missing));
    EXPECT_EQ("\n***文件[" + missing + "]打开错误：文件不存在.\n" +
                  "\n比较文件打开失败，无法继续图纸比较.\n",
              host.printed);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(nullptr, engine.m_pDb1);
  }
}
