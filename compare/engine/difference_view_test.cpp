// The difference walk, highlighting and recolouring of the engine, with two drawings "open"
// in a recording host: which entity is printed, what ZOOM is sent where, which colours the
// drawings take in memory.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "compare/engine/compare_engine.h"
#include "compare/engine/test_support.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/entity.h"

namespace cad = platform::cad;
using compare::testing::ReadLines;
using compare::testing::RunFixtureScript;
using compare::testing::TempFolder;

namespace {

using compare::testing::OpenDrawingsHost;

std::unique_ptr<cad::Database> Read(const std::string& path) {
  auto db = std::make_unique<cad::Database>();
  EXPECT_TRUE(db->read_dxf_file(path).ok()) << path;
  return db;
}

const cad::Entity* Entity(const cad::Database& db, const std::string& handle) {
  platform::Result<cad::ObjectId> id = db.get_object_id(handle);
  return id.ok() ? db.object_as<cad::Entity>(id.value()) : nullptr;
}

std::string Zoom(const std::string& corner1, const std::string& corner2) {
  return "\x03ZOOM\nW\n" + corner1 + "\n" + corner2 + "\n";
}

class DifferenceViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunFixtureScript("make_walk_pair.py", {folder_.path().string()}).exit_code, 0);
    path1_ = folder_ / "walk1.dwg";
    path2_ = folder_ / "walk2.dwg";
    for (const std::string& line : ReadLines(folder_ / "walk.txt"))
      handles_[line.substr(line.find(' ') + 1)] = line.substr(0, line.find(' '));
    host_.answer = IDYES;
    ASSERT_EQ(1, engine_.Compare(path1_, path2_));
    db1_ = Read(path1_);
    db2_ = Read(path2_);
    host_.open = {{path1_, db1_.get()}, {path2_, db2_.get()}};
  }
  std::string handle(const std::string& whereAndKind) { return handles_.at(whereAndKind); }

  TempFolder folder_;
  std::string path1_, path2_;
  std::map<std::string, std::string> handles_;  // "changed CIRCLE" -> handle
  OpenDrawingsHost host_;
  CCompareEngine engine_{host_};
  std::unique_ptr<cad::Database> db1_, db2_;
};

}  // namespace

TEST_F(DifferenceViewTest, TheWalkGoesChangedOnlyIn1OnlyIn2AndWrapsAround) {
  ASSERT_EQ(engine_.m_changed.size(), 2u);
  ASSERT_EQ(engine_.m_onlyIn1.size(), 2u);
  ASSERT_EQ(engine_.m_onlyIn2.size(), 1u);
  const std::vector<std::string> order = {engine_.m_changed[0], engine_.m_changed[1],
                                          engine_.m_onlyIn1[0], engine_.m_onlyIn1[1],
                                          engine_.m_onlyIn2[0]};
  // The first step back goes to the last difference; forward wraps to the first. Each step
  // says first where it stands and which kind the difference is.
  const struct {
    bool next;
    int index;
    const char* told;
  } steps[] = {
      {false, 4, "\n第5/5处不同：文件2独有项\n"}, {false, 3, "\n第4/5处不同：文件1独有项\n"},
      {true, 4, "\n第5/5处不同：文件2独有项\n"},  {true, 0, "\n第1/5处不同：变化项\n"},
      {true, 1, "\n第2/5处不同：变化项\n"},       {true, 2, "\n第3/5处不同：文件1独有项\n"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.index);
    host_.printed.clear();
    EXPECT_TRUE(step.next ? engine_.NextDifference() : engine_.PreviousDifference());
    EXPECT_EQ(engine_.m_nCurrent, step.index);
    EXPECT_EQ(host_.printed.rfind(step.told, 0), 0u) << host_.printed;
    // The dump highlights what it prints: the last one highlighted is the difference.
    ASSERT_FALSE(host_.highlighted.empty());
    EXPECT_EQ(host_.highlighted.back()->handle().text(), order[static_cast<size_t>(step.index)]);
  }
  EXPECT_EQ(host_.syncEnabled, 6);
}

TEST_F(DifferenceViewTest, ZoomWindowsAreTheExtentsGrownByHalfUpperRightFirst) {
  const struct {
    std::string entity;
    int drawing;
    std::string zoom;
  } cases[] = {
      {"changed CIRCLE", 1, Zoom("115.00,115.00", "85.00,85.00")},
      {"only1 POINT", 1, Zoom("17.50,17.50", "-7.50,-7.50")},
      {"only2 LINE", 2, Zoom("0.05,250.00", "-0.01,-50.00")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entity);
    host_.sent.clear();
    host_.printed.clear();
    EXPECT_TRUE(engine_.ShowDifference(c.drawing, handle(c.entity)));
    EXPECT_EQ(host_.sent,
              std::vector<std::string>{(c.drawing == 1 ? path1_ : path2_) + "|" + c.zoom});
    EXPECT_NE(host_.printed, "");
  }
  // A construction line has no extents: printed, the view stays.
  host_.sent.clear();
  EXPECT_TRUE(engine_.ShowDifference(1, handle("changed XLINE")));
  EXPECT_TRUE(host_.sent.empty());
  // A handle the drawing does not hold: nothing, but the drawing is open.
  EXPECT_TRUE(engine_.ShowDifference(2, handle("only1 POINT")));
  EXPECT_TRUE(host_.sent.empty());
  // A drawing that is not open.
  host_.open.erase(path2_);
  EXPECT_FALSE(engine_.ShowDifference(2, handle("only2 LINE")));
}

// A changed entity zooms both drawings, and each ZOOM sent lets one ZOOM end pass; with
// drawing 2 closed only drawing 1 zooms, and only one end is let pass.
TEST_F(DifferenceViewTest, EveryZoomSentForAChangedEntityIsSkippedOnceNoMore) {
  engine_.m_nCurrent = -1;
  ASSERT_TRUE(engine_.NextDifference());  // the first changed entity
  EXPECT_EQ(host_.sent.size(), 2u);
  EXPECT_EQ(host_.zoomSkips, 2);
  host_.open.erase(path2_);
  host_.sent.clear();
  engine_.m_nCurrent = -1;
  ASSERT_TRUE(engine_.NextDifference());
  EXPECT_EQ(host_.sent.size(), 1u);
  EXPECT_EQ(host_.zoomSkips, 3);
  // A unique entity's one ZOOM ends under the view rules: not skipped.
  engine_.m_nCurrent = static_cast<int>(engine_.m_changed.size()) - 1;
  ASSERT_TRUE(engine_.NextDifference());
  EXPECT_EQ(host_.zoomSkips, 3);
}

TEST_F(DifferenceViewTest, WithoutDifferencesTheWalkDoesNothing) {
  OpenDrawingsHost host;
  host.answer = IDYES;
  CCompareEngine engine(host);
  ASSERT_EQ(1, engine.Compare(path1_, path1_));
  EXPECT_FALSE(engine.NextDifference());
  EXPECT_FALSE(engine.PreviousDifference());
  EXPECT_EQ(engine.m_nCurrent, -1);
  EXPECT_EQ(host.syncEnabled, 0);
  EXPECT_TRUE(host.sent.empty());
}

TEST_F(DifferenceViewTest, ColouringTouchesOnlyTheWorkingDrawingsOwnLists) {
  const cad::Color grey = cad::Color::from_rgb(127, 127, 127);
  const cad::Color green = cad::Color::from_rgb(0, 255, 0);
  const cad::Color blue = cad::Color::from_rgb(0, 0, 255);
  const cad::Color red = cad::Color::from_rgb(255, 0, 0);
  // In a drawing that is neither, nothing.
  auto other = Read(path1_);
  host_.working = other.get();
  engine_.ApplyColors();
  EXPECT_TRUE(Entity(*other, handle("changed CIRCLE"))->color().is_by_layer());

  host_.working = db1_.get();
  engine_.ApplyColors();
  for (cad::ObjectId id : db1_->layer_table()->records())
    EXPECT_EQ(db1_->object_as<cad::LayerTableRecord>(id)->color(), grey);
  EXPECT_EQ(Entity(*db1_, handle("changed CIRCLE"))->color(), green);
  EXPECT_EQ(Entity(*db1_, handle("only1 POINT"))->color(), blue);
  // On a locked layer: skipped; unchanged entities keep theirs.
  EXPECT_TRUE(Entity(*db1_, handle("only1 LINE"))->color().is_by_layer());
  EXPECT_TRUE(Entity(*db1_, handle("same LINE"))->color().is_by_layer());
  EXPECT_EQ(db1_->open_object_count(), 0u);

  host_.working = db2_.get();
  engine_.ApplyColors();
  EXPECT_EQ(Entity(*db2_, handle("changed CIRCLE"))->color(), green);
  EXPECT_EQ(Entity(*db2_, handle("only2 LINE"))->color(), red);

  // Highlighting: the drawing's own list, then the changed ones.
  host_.working = db2_.get();
  engine_.MarkDifferences();
  ASSERT_EQ(host_.highlighted.size(), 3u);
  EXPECT_EQ(host_.highlighted[0]->handle().text(), handle("only2 LINE"));
}

// One file as both drawings: recolouring runs both passes in it.
TEST_F(DifferenceViewTest, OneFileAsBothDrawingsGetsBothPasses) {
  engine_.m_strPath2 = path1_;
  host_.working = db1_.get();
  engine_.ApplyColors();
  EXPECT_EQ(Entity(*db1_, handle("only1 POINT"))->color(), cad::Color::from_rgb(0, 0, 255));
  // The drawing-2 list's handle is not in drawing 1: skipped without a word.
  EXPECT_EQ(host_.printed, "");
}
