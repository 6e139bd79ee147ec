/*
 * Checks that a node's three plot-setting copies are independent of each other and of the set they
 * were made from. One node takes its copies from a local set that then goes away; after that one
 * slot is replaced and a neighbouring slot is checked to be unchanged.
 */
#include "cadplugin/tools/plot_node.h"

#include <gtest/gtest.h>

namespace {

TEST(PlotNodeTest, EachSetterReplacesOnlyItsOwnCopy) {
  auto node = std::make_unique<CPlotNode>();
  EXPECT_EQ(node->m_pPlotSet1, nullptr);
  EXPECT_EQ(node->m_nError, 0);
  {
    PlotSet pdf;
    pdf.strName = "PDF-A3";
    pdf.strPlotter = "DWG To PDF.pc3";
    node->SetFirstPlotSet(pdf);
    node->SetSecondPlotSet(pdf);
    pdf.strPlotter = "changed after";
    node->SetThirdPlotSet(pdf);
  }  // the node's copies outlive the set they were made from
  const struct {
    const std::unique_ptr<PlotSet>& copy;
    const char* plotter;
  } copies[] = {{node->m_pPlotSet1, "DWG To PDF.pc3"},
                {node->m_pPlotSet2, "DWG To PDF.pc3"},
                {node->m_pPlotSet3, "changed after"}};
  for (const auto& c : copies) {
    ASSERT_NE(c.copy, nullptr);
    EXPECT_EQ(c.copy->strPlotter, c.plotter);
  }
  PlotSet plt;
  plt.strName = "PLT";
  // The new copy is built while the node still owns the old one, so the two addresses must differ.
  // The old pointer is only compared.
  const PlotSet* old_second = node->m_pPlotSet2.get();
  node->SetSecondPlotSet(plt);
  EXPECT_NE(node->m_pPlotSet2.get(), old_second);
  EXPECT_EQ(node->m_pPlotSet2->strName, "PLT");
  EXPECT_EQ(node->m_pPlotSet1->strName, "PDF-A3");
  // A fresh set plots lineweights and styles to a file, in the foreground.
  EXPECT_TRUE(plt.bPlotLineweights && plt.bPlotStyles && plt.bPlotToFile);
  EXPECT_FALSE(plt.bBackgroundPlot);
}

}  // namespace
