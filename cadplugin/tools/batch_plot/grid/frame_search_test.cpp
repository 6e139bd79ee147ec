/*
 * Runs the frame search end to end on a drawing built by a Python script. The test fills the
 * module's settings, hands the manager one file through its batch arrays, opens the drawing in the
 * host and calls SearchFrames on the first grid row. It then reads the result back from the ticked
 * frame rows' nodes. FindMissingFonts is checked on the same open database, before and after a
 * text style with an absent font is added.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "cadplugin/core/testing/core_test_fixture.h"
#include "cadplugin/tools/batch_plot/dlg_vantor_mult_plot.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/ui/users/scripted_user.h"

namespace {

namespace ui = platform::ui;
namespace cad = platform::cad;

class FrameSearchTest : public acorel::testing::CoreHostFixture {
 protected:
  // Declared before scoped_, which keeps its address: members are destroyed in reverse order, so
  // the scope ends while the user object still exists.
  ui::ScriptedUser user_;
  ui::ScopedUser scoped_{&user_};
};

TEST_F(FrameSearchTest, FramesOfTheDrawingByBlockNameAndAttributesSortedByName) {
  const std::filesystem::path drawing = work_ / "search.dwg";
  const cad::testing::CommandRun made = cad::testing::run_command(
      cad::testing::python() +
      "'" ATELION_SOURCE_DIR "/cadplugin/tools/batch_plot/testdata/make_search_drawing.py' '" +
      drawing.string() + "'");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  CPlotCheckSettings& s = module_->plotCheck;
  s.T0_BlockName = "TK";
  s.T0_MarkDwgName = "name";  // tags compare ignoring case
  s.T0_MarkDwgName1 = "PRE";
  s.T0_MarkDwgCode = "CODE";
  s.FileNameTemplet = "{DrawCode} {DrawName}";
  s.CreatePdf = "1";
  s.bCreatePdf = true;
  auto owned = std::make_unique<CDlgVantorMultPlot>(*module_, ui::kNoWindow);
  CDlgVantorMultPlot& manager = *owned;
  // The module owns the manager from here on; the reference taken above stays valid until
  // plotManager is reset at the end.
  module_->plotManager = std::move(owned);
  // The four arrays are parallel: index 0 of each describes the one drawing, and its id and
  // version come back below as each frame's key and file version.
  manager.m_batch.m_arrFileNames = {"search.dwg"};
  manager.m_batch.m_arrLocalFiles = {drawing.string()};
  manager.m_batch.m_arrFileIds = {"21"};
  manager.m_batch.m_arrFileVers = {"4"};
  ASSERT_TRUE(manager.create_modeless().ok());
  manager.InitManager();
  auto opened = host_->documents().open(drawing);
  ASSERT_TRUE(opened.ok());

  manager.m_search.SearchFrames(manager.m_wndGrid.row(0));
  struct Expected {
    const char* name;
    const char* code;
    const char* layout;
    const char* extents;
    const char* outputName;
  };
  // 一 sorts before 二; the paper-space frame has no code.
  const Expected expected[] = {
      {"平面图一", "A-01", "Model", "297.0000,420.0000,703.0000,0.0000,1000.0000,420.0000",
       "A-01 平面图一"},
      {"总平面图二", "A-02", "Model", "420.0000,297.0000,0.0000,0.0000,420.0000,297.0000",
       "A-02 总平面图二"},
      {"剖面图", "", "Layout1", "420.0000,297.0000,0.0000,0.0000,420.0000,297.0000", "剖面图"},
  };
  const std::vector<ui::GridRow*> rows = manager.m_batch.TickedFrameRows();
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    const CPlotNode& node = *CDwgGridCtrl::NodeOf(rows[i]);
    EXPECT_EQ(node.m_strDrawName, expected[i].name);
    EXPECT_EQ(node.m_strDrawCode, expected[i].code);
    EXPECT_EQ(node.m_strLayout, expected[i].layout);
    // The text is width, height, then the two corners: 1000 - 703 = 297 wide and 420 - 0 = 420
    // high for the first frame.
    EXPECT_EQ(node.m_strExtents, expected[i].extents);
    EXPECT_EQ(node.m_strFileName, expected[i].outputName);
    EXPECT_EQ(node.m_strPageSize, "A1");  // from the block's name
    EXPECT_EQ(node.m_strDwgKey, "21");
    EXPECT_EQ(node.m_nFileVer, 4);
  }
  // The drawing's style names "txt", looked up as "txt.shx", which the host ships; a
  // style of a font no installation has is missing.
  std::string fonts;
  EXPECT_FALSE(manager.m_search.FindMissingFonts(opened.value()->database(), &fonts));
  EXPECT_EQ(fonts, "");
  ASSERT_TRUE(opened.value()->database().add_text_style("BAD", "missing_font").ok());
  EXPECT_TRUE(manager.m_search.FindMissingFonts(opened.value()->database(), &fonts));
  EXPECT_EQ(fonts, "字型[missing_font.shx]找不到\r");
  module_->plotManager.reset();
}

}  // namespace
