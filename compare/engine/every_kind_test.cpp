// The compare over every kind the host keeps beyond the common ones (tolerances, shapes,
// OLE frames, underlays, helixes, ACIS bodies, meshes, proxies, dimensions of every kind and
// of none, hatches, multilines): an ezdxf pair holding each twice, one copy moved. Each
// moved one is found changed and each other one unchanged, and walking to a changed one
// zooms both drawings to it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "compare/engine/compare_engine.h"
#include "compare/engine/test_support.h"
#include "platform/cad/db/database.h"

namespace cad = platform::cad;
using compare::testing::OpenDrawingsHost;
using compare::testing::ReadLines;
using compare::testing::TempFolder;

namespace {

// How far platform/cad/testdata/make_every_kind.py moves the changed copies in drawing 2.
constexpr double kMoveX = 7;
constexpr double kMoveY = 3;
// The window's corners are sent with two decimals.
constexpr double kSentPrecision = 0.0051;
// How far a window may stand off where its entity holds a text: no fonts are measured
// here, so a dimension's text is boxed by an estimate.
constexpr double kTextEstimateSlack = 2.0;

struct Box {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct Listed {
  std::string handle;
  std::string expected;  // changed or same
  std::string kind;
  std::optional<Box> box;  // drawing 1's, where the fixture knows it exactly
};

// The window a ZOOM W command names, corners in the order sent (upper right first).
std::optional<Box> SentWindow(const std::string& sent) {
  Box w;
  const size_t at = sent.find("ZOOM\nW\n");
  if (at == std::string::npos || std::sscanf(sent.c_str() + at, "ZOOM\nW\n%lf,%lf\n%lf,%lf\n",
                                             &w.x2, &w.y2, &w.x1, &w.y1) != 4)
    return std::nullopt;
  return w;
}

// The zoom window for a box: grown about its centre by half (the default factor 1.5).
Box WindowOf(const Box& b) {
  const double dx = (b.x2 - b.x1) * 0.25;
  const double dy = (b.y2 - b.y1) * 0.25;
  return {b.x1 - dx, b.y1 - dy, b.x2 + dx, b.y2 + dy};
}

void ExpectNear(const Box& sent, const Box& expected, double slack = kSentPrecision) {
  EXPECT_NEAR(sent.x1, expected.x1, slack);
  EXPECT_NEAR(sent.y1, expected.y1, slack);
  EXPECT_NEAR(sent.x2, expected.x2, slack);
  EXPECT_NEAR(sent.y2, expected.y2, slack);
}

Box Moved(const Box& b) {
  return {b.x1 + kMoveX, b.y1 + kMoveY, b.x2 + kMoveX, b.y2 + kMoveY};
}

// The name in the dump's header of a kind of every_kind.txt; empty for kinds it prints
// nothing of.
std::string BlockNameOf(const std::string& kind) {
  if (kind == "HATCH")
    return "填充";
  if (kind == "MLINE")
    return "多线段";
  if (kind.find("DIMENSION") != std::string::npos)
    return "标注";
  if (kind == "TOLERANCE")
    return "形位公差";
  if (kind == "SHAPE")
    return "形";
  return {};
}

class EveryKindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto run = platform::cad::testing::run_python_script(
        ATELION_SOURCE_DIR "/platform/cad/testdata/make_every_kind.py", {folder_.path().string()});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    path1_ = folder_ / "kinds1.dwg";
    path2_ = folder_ / "kinds2.dwg";
    for (const std::string& line : ReadLines(folder_ / "every_kind.txt")) {
      std::istringstream fields(line);
      Listed row;
      std::string box;
      fields >> row.handle >> row.expected >> row.kind >> box;
      Box b;
      if (box != "-" &&
          std::sscanf(box.c_str(), "%lf,%lf,%lf,%lf", &b.x1, &b.y1, &b.x2, &b.y2) == 4)
        row.box = b;
      listed_.push_back(row);
    }
    host_.answer = IDYES;
    ASSERT_EQ(1, engine_.Compare(path1_, path2_));
    db1_ = std::make_unique<cad::Database>();
    db2_ = std::make_unique<cad::Database>();
    ASSERT_TRUE(db1_->read_dxf_file(path1_).ok());
    ASSERT_TRUE(db2_->read_dxf_file(path2_).ok());
    host_.open = {{path1_, db1_.get()}, {path2_, db2_.get()}};
  }

  TempFolder folder_;
  std::string path1_, path2_;
  std::vector<Listed> listed_;
  OpenDrawingsHost host_;
  CCompareEngine engine_{host_};
  std::unique_ptr<cad::Database> db1_, db2_;
};

}  // namespace

TEST_F(EveryKindTest, EachMovedOneIsChangedAndEachOtherOneUnchanged) {
  ASSERT_GE(listed_.size(), 48u);
  const std::set<std::string> changed(engine_.m_changed.begin(), engine_.m_changed.end());
  for (const Listed& row : listed_) {
    SCOPED_TRACE(row.kind + " " + row.handle + " " + row.expected);
    EXPECT_EQ(changed.count(row.handle), row.expected == "changed" ? 1u : 0u);
  }
  EXPECT_EQ(changed.size(), listed_.size() / 2);
  EXPECT_TRUE(engine_.m_onlyIn1.empty());
  EXPECT_TRUE(engine_.m_onlyIn2.empty());
}

TEST_F(EveryKindTest, WalkingToEachChangedOneZoomsBothDrawingsToIt) {
  std::map<std::string, const Listed*> byHandle;
  for (const Listed& row : listed_)
    byHandle[row.handle] = &row;
  ASSERT_FALSE(engine_.m_changed.empty());
  for (size_t i = 0; i < engine_.m_changed.size(); ++i) {
    const Listed& row = *byHandle.at(engine_.m_changed[i]);
    SCOPED_TRACE(row.kind + " " + row.handle);
    host_.sent.clear();
    host_.printed.clear();
    host_.highlighted.clear();
    ASSERT_TRUE(engine_.NextDifference());
    ASSERT_EQ(host_.sent.size(), 2u) << "a ZOOM into each drawing";
    EXPECT_EQ(host_.sent[0].rfind(path1_ + "|\x03ZOOM", 0), 0u);
    EXPECT_EQ(host_.sent[1].rfind(path2_ + "|\x03ZOOM", 0), 0u);
    std::optional<Box> window1 = SentWindow(host_.sent[0]);
    std::optional<Box> window2 = SentWindow(host_.sent[1]);
    ASSERT_TRUE(window1 && window2);
    if (row.box) {
      const bool texted = row.kind.find("DIMENSION") != std::string::npos;
      const double slack = texted ? kTextEstimateSlack : kSentPrecision;
      ExpectNear(*window1, WindowOf(*row.box), slack);
      ExpectNear(*window2, WindowOf(Moved(*row.box)), slack);
      ExpectNear(*window2, Moved(*window1), 2 * kSentPrecision);  // each rounded
    } else {
      // Estimated boxes: the moved copy's is the same box moved.
      ExpectNear(*window2, Moved(*window1), 2 * kSentPrecision);
      EXPECT_GT(window1->x2 - window1->x1, 0.1);
    }
    // The dump highlights it in both and prints a block for each drawing where its kind
    // has one (the kinds outside the list nothing).
    ASSERT_EQ(host_.highlighted.size(), 2u);
    EXPECT_EQ(host_.highlighted[0]->handle().text(), row.handle);
    const size_t total =
        engine_.m_changed.size() + engine_.m_onlyIn1.size() + engine_.m_onlyIn2.size();
    const std::string told =
        "\n第" + std::to_string(i + 1) + "/" + std::to_string(total) + "处不同：变化项\n";
    const std::string name = BlockNameOf(row.kind);
    if (name.empty()) {
      EXPECT_EQ(host_.printed, told);
      continue;
    }
    std::vector<std::string> blocks = {told};
    for (int drawing : {1, 2}) {
      const cad::Entity* shown = host_.highlighted[static_cast<size_t>(drawing - 1)];
      blocks.push_back(
          "\n\n=======================\n\n==" + name + "(" + std::to_string(drawing) + "):" +
          std::to_string(static_cast<std::int32_t>(shown->object_id().as_old_id() & 0xFFFFFFFF)) +
          "==\n");
    }
    size_t at = 0;
    for (const std::string& block : blocks) {
      at = host_.printed.find(block, at);
      ASSERT_NE(at, std::string::npos) << block << " in\n" << host_.printed;
    }
    EXPECT_EQ(host_.printed.rfind(told, 0), 0u) << host_.printed;
  }
}
