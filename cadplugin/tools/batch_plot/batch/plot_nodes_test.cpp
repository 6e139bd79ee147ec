/*
 * Checks node making against a small store and a temporary result folder. The fixture supplies one
 * PDF set and a context whose callback reads held_, and the tests vary the frame's size, rotation,
 * block name and sheet and look at the node and its PDF set copy. The last test covers the output
 * path helper alone.
 */
#include "cadplugin/tools/batch_plot/batch/plot_nodes.h"

#include <gtest/gtest.h>

#include "cadplugin/tools/batch_plot/plot_sets/plot_set_store.h"
#include "platform/cad/test_support.h"

namespace {

namespace cad_testing = platform::cad::testing;
namespace fs = std::filesystem;

class PlotNodesTest : public ::testing::Test {
 protected:
  // The default PDF name differs from the stored one in case only, so the lookup has to ignore
  // case for the tests to find a set. The PLT default names no set, which covers the path without
  // a copy.
  void SetUp() override {
    PlotSet pdf;
    pdf.strName = "PDF-A";
    pdf.strPlotter = "Tovra PDF.pc3";
    pdf.dPortOffsetX = 5;
    pdf.dPortOffsetY = 6;
    // Starts true so that the check for false on the copy proves CreatePlotNode cleared it.
    pdf.bSwapOrientation = true;
    store_.arrPlotSets.push_back(pdf);
    store_.m_defaultSets.PdfSetName = "pdf-a";
    store_.m_defaultSets.PltSetName = "missing";
  }
  // The context refers to store_ and its callback captures the fixture, so it must not outlive the
  // test. held_ is read when the callback runs, not when the context is made.
  CNodeContext Context() {
    return {store_, folder_.path(), "TK", "{DrawCode} {DrawName}",
            [this](const fs::path& p) { return p == held_; }};
  }
  CPlotSetStore store_;
  cad_testing::TempFolder folder_;
  // While empty it equals no frame drawing path, so no other frame holds one.
  fs::path held_;
};

TEST_F(PlotNodesTest, ExtentsOrientationAndSetsOfANewFrame) {
  struct Case {
    const char* what;
    double maxX, maxY, rotation;
    const char* orientation;
    double landOffsetX;
  };
  // The last value is the landscape offset of the copy: 5 is the set's portrait offset, taken over
  // only for a portrait frame at 4.712; elsewhere the set's own 0 stays.
  const Case cases[] = {
      {"landscape", 841, 594, 0, "横向", 0},
      {"portrait", 594, 841, 0, "纵向", 0},
      {"square", 500, 500, 0, "横向", 0},
      {"portrait turned by 270 degrees", 594, 841, 4.712, "纵向", 5},
      {"portrait turned by 90 degrees", 594, 841, 1.5708, "纵向", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The blanks around code and name must be gone from both the code field and the file name.
    CFoundFrame frame{" A-01 ", " 平面图 ", "Model", 0, 0, c.maxX, c.maxY, c.rotation};
    frame.scaleDenominator = 100;
    std::unique_ptr<CPlotNode> node = CreatePlotNode(Context(), frame);
    EXPECT_EQ(node->m_strFileName, "A-01 平面图");
    EXPECT_EQ(node->m_strDrawCode, "A-01");
    ASSERT_NE(node->m_pPlotSet2, nullptr);
    EXPECT_EQ(node->m_pPlotSet1, nullptr);  // no set of that name
    EXPECT_EQ(node->m_strPlotSet1, "missing");
    EXPECT_EQ(node->m_pPlotSet2->strOrientation, c.orientation);
    EXPECT_EQ(node->m_pPlotSet2->dLandOffsetX, c.landOffsetX);
    EXPECT_FALSE(node->m_pPlotSet2->bSwapOrientation);
    EXPECT_EQ(node->m_pPlotSet2->strScaleText, "1:100");
    EXPECT_EQ(node->m_pPlotSet2->dScaleDenominator, 100);
    EXPECT_EQ(node->m_strPdfState, kStateNotMade);
    EXPECT_EQ(fs::path(node->m_strOutDwgPath), folder_ / "A-01 平面图.dwg");
  }
  CFoundFrame frame{"", "n", "", 0, 0, 841, 594};
  EXPECT_EQ(CreatePlotNode(Context(), frame)->m_strExtents,
            "841.0000,594.0000,0.0000,0.0000,841.0000,594.0000");
}

TEST_F(PlotNodesTest, TheSheetOfTheBlockNameNamesThePaper) {
  struct Case {
    const char* block;
    const char* sheetAttribute;
    const char* pageSize;
    const char* paper;
  };
  // The prefix "TK" of the context stands before each paper. "X_Y_B2" names none of A4 to A0, so
  // the frame's own A2 is used for both; "TK_A2" has no third part and no sheet on the frame, so
  // the paper name isn't set.
  const Case cases[] = {
      {"X_Y_A1_Z_+1/4", "", "A1+1/4", "TKA1+1/4"},
      {"X_Y_A3L", "", "A3L", "TKA3L"},
      {"X_Y_B2", "A2", "A2", "TKA2"},
      {"X_Y_A1_Z_5", "", "A1", "TKA1"},
      {"TK_A2", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    CFoundFrame frame{"", "n", "", 0, 0, 841, 594};
    frame.blockName = c.block;
    frame.sheet = c.sheetAttribute;
    std::unique_ptr<CPlotNode> node = CreatePlotNode(Context(), frame);
    EXPECT_EQ(node->m_strPageSize, c.pageSize);
    EXPECT_EQ(node->m_pPlotSet2->strPaperName, c.paper);
    EXPECT_EQ(node->m_strFileName, "N");  // the block's sheet never enters the name
  }
}

TEST_F(PlotNodesTest, AnOldFrameDrawingGoesOnlyWhenNoOtherFrameHoldsIt) {
  const fs::path old = folder_ / "A-01 平面图.dwg";
  cad_testing::write_text(old, "another frame's output");
  // The same file is tried twice: held by another frame it must survive, and once held_ is cleared
  // the next node made for that path removes it.
  held_ = old;
  CFoundFrame frame{"A-01", "平面图", "", 0, 0, 841, 594};
  // Only what the making of a node does to the old file is looked at.
  (void)CreatePlotNode(Context(), frame);
  EXPECT_TRUE(fs::exists(old));
  held_.clear();
  (void)CreatePlotNode(Context(), frame);  // only the old file is looked at
  EXPECT_FALSE(fs::exists(old));
}

// Only the text after the last dot changes: "a.b.dwg" keeps its inner dot, and the old extension's
// case doesn't matter.
TEST(OutputFileOfTest, ReplacesTheLastExtension) {
  EXPECT_EQ(OutputFileOf("/r/a.b.dwg", "pdf"), "/r/a.b.pdf");
  EXPECT_EQ(OutputFileOf("/r/PLAN.PDF", "pdf"), "/r/PLAN.pdf");
}

}  // namespace
