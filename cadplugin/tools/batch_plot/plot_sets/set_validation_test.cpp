/*
 * Runs ValidateFrameSets on frames built in memory and compares whole messages. One test walks the
 * PDF drivers through a table of machine states, the other fixes the order in which several
 * failing kinds are reported.
 */
#include "cadplugin/tools/batch_plot/plot_sets/set_validation.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/cad/plot/devices/printers.h"
#include "platform/cad/test_support.h"
#include "platform/fs/test_folder.h"
#include "platform/registry/registry.h"

namespace {

namespace reg = platform::registry;
namespace plot = platform::cad::plot;

// Writes the second of the known keys, so the set-up case passes only if the lookup goes on after
// a first key that does not open.
void SetPdfFactory(std::uint32_t showDialog, std::uint32_t action) {
  auto key = reg::create_key(reg::Hive::kCurrentUser, plot::kPdfFactoryKeys[1]);
  ASSERT_TRUE(key.ok());
  ASSERT_TRUE(key.value().set_dword("ShowDlg", showDialog).ok());
  ASSERT_TRUE(key.value().set_dword("PdfAction", action).ok());
}

// A case's machine function prepares files or registry keys before the check runs; an empty
// message means that the frame passes.
TEST(ValidateFrameSetsTest, EachPrinterStateGivesItsMessage) {
  struct Case {
    const char* what;
    const char* plotter;  // of the PDF set; nullptr: the frame has none
    std::function<void()> machine;
    const char* message;
  };
  // "Tovra PDF.pc3" is the default driver's device. "Tovra PDF Other.pc3" contains the default's
  // name too, but no device contains that full name, so it gets the message of a driver not found.
  const std::vector<std::string> devices = {"DWG To PDF.pc3", "Tovra PDF.pc3", "PDFCreator"};
  const Case cases[] = {
      {"no PDF set", nullptr, [] {}, "图纸【平面图】未设置PDF打印机驱动"},
      {"plotter none", "无", [] {}, "[打印设置1]驱动打印机设置不正确！"},
      {"the default driver in any case", "Tovra PDF.pc3", [] {}, ""},
      {"the default driver not installed", "Tovra PDF Other.pc3", [] {},
       "找不到打印驱动[TOVRA PDF OTHER.PC3]！"},
      {"DWG To PDF present", "DWG To PDF.pc3", [] {}, ""},
      {"Doro missing", "DORO PDF Writer", [] {}, "本机没有安装Doro PDF Writer驱动！"},
      {"Doro present", "DORO PDF Writer",
       [] {
         const std::filesystem::path ini = plot::printer_value_path(plot::kDoroIniWindowsPath);
         std::filesystem::create_directories(ini.parent_path());
         platform::cad::testing::write_text(ini, "[Doro]\r\n");
       },
       ""},
      {"Adobe without its folder", "Adobe PDF", [] {},
       "当前系统未发现安装Adobe PDF驱动或Adobe PDF输出文件夹没有设置。\r提示：请到转到打印机设置中"
       "找到[Adobe PDF]，选择[打印首选项]设置输出文件夹！"},
      {"PDFCreator without its key", "PDFCreator", [] {},
       "本机尚未安装PDFCreator打印机或当前用户没有权限操作注册表！"},
      {"PDFCreator with its key", "PDFCreator",
       [] {
         ASSERT_TRUE(reg::create_key(reg::Hive::kCurrentUser, plot::kPdfCreatorProgramKey).ok());
       },
       ""},
      {"no pdfFactory", "pdfFactory Pro", [] {}, "本机没有安装pdfFactory打印驱动！"},
      {"pdfFactory not copying to the clipboard", "pdfFactory Pro", [] { SetPdfFactory(2, 0); },
       "pdfFactory首选项没有设置【不显示对话框】或【将文件复制到剪贴板】参数！"},
      {"pdfFactory set up", "pdfFactory Pro", [] { SetPdfFactory(2, 0x800); }, ""},
      {"another driver", "Some Printer", [] {},
       "打印驱动设置异常，打印驱动必须是[DWG To PDF、Adobe PDF、pdfFactory、PDFCreator、Doro PDF "
       "Writer]其中之一!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made before the case's setup runs, so that what the setup writes falls within this folder's
    // lifetime.
    platform::fs::TestFolder machine;
    c.machine();
    CPlotNode node;
    node.m_strDrawName = "平面图";
    node.m_strPlotSet2 = "打印设置1";
    // Without a plotter the node keeps its set name but gets no record, which shows that a name
    // alone does not satisfy the check.
    if (c.plotter) {
      PlotSet set;
      set.strPlotter = c.plotter;
      node.SetSecondPlotSet(set);
    }
    EXPECT_EQ(ValidateFrameSets(node, {false, true, false}, devices, "Tovra PDF"), c.message);
  }
}

// The node is filled step by step, so that each call fails at a later check than the one before.
TEST(ValidateFrameSetsTest, KindsAreCheckedPltPdfDwfThenPlottersDwfPltPdf) {
  CPlotNode node;
  node.m_strDrawName = "n";
  EXPECT_EQ(ValidateFrameSets(node, {true, true, true}, {}, ""), "图纸【n】未设置PLT打印机驱动");
  node.m_strPlotSet1 = "plt";
  node.SetFirstPlotSet(PlotSet{});
  node.m_strPlotSet2 = "pdf";
  node.SetSecondPlotSet(PlotSet{});
  // The PLT and PDF sets have no plotter yet, but the missing DWF set is reported first: presence
  // is settled for the three kinds before any plotter is looked at.
  EXPECT_EQ(ValidateFrameSets(node, {true, true, true}, {}, ""), "图纸【n】未设置DWF打印机驱动");
  node.m_strPlotSet3 = "dwf";
  node.SetThirdPlotSet(PlotSet{});
  EXPECT_EQ(ValidateFrameSets(node, {true, true, true}, {}, ""), "[dwf]驱动打印机设置不正确！");
  // With DWF off its unusable plotter no longer matters, and the PLT one is reported.
  EXPECT_EQ(ValidateFrameSets(node, {true, false, false}, {}, ""), "[plt]驱动打印机设置不正确！");
}

}  // namespace
