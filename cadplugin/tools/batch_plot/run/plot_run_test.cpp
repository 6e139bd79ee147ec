// The plot run without the manager's window: a grid without a window holds the batch's
// rows, the run plots them in a host of its own.
#include "cadplugin/tools/batch_plot/run/plot_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "cadplugin/core/testing/core_test_fixture.h"
#include "cadplugin/tools/batch_plot/grid/frame_batch.h"
#include "cadplugin/tools/batch_plot/grid/frame_grid_columns.h"
#include "cadplugin/tools/plot_jobs/pdf_factory_file.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/test_support.h"
#include "platform/fs/attributes.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/clipboard.h"
#include "testkit/file_bytes.h"

namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;
namespace cad_testing = platform::cad::testing;

// Records what the run asked of the window.
class RecordingWindow : public IPlotRunWindow {
 public:
  void ShowManager(bool shown) override { shows.push_back(shown); }
  std::vector<bool> shows;
};

class PlotRunTest : public acorel::testing::CoreHostFixture {
 protected:
  void SetUp() override {
    CoreHostFixture::SetUp();
    CPlotCheckSettings& s = module_->plotCheck;
    s.CreatePdf = "1";
    s.bCreatePdf = true;
    s.CreatePlt = s.CreateDwf = s.CreateDwg = "0";
    s.FileNameTemplet = "{DrawCode} {DrawName}";
    columns_ = BuildFrameGridColumns(grid_, s);
    batch_ = std::make_unique<CFrameBatch>(grid_, columns_, s, store_);
    run_ = std::make_unique<CPlotRun>(*module_, store_, *batch_, window_);
    batch_->m_strResultFolder = work_ / "results";
    fs::create_directories(batch_->m_strResultFolder);
    drawing_ = work_ / "one.dwg";
    const cad_testing::CommandRun made = cad_testing::run_command(
        cad_testing::python() +
        "'" ATELION_SOURCE_DIR "/cadplugin/tools/batch_plot/testdata/make_search_drawing.py' '" +
        drawing_.string() + "'");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    batch_->m_arrFileNames = {"one.dwg"};
    batch_->m_arrLocalFiles = {drawing_.string()};
    batch_->m_arrFileIds = {"21"};
    batch_->m_arrFileVers = {"1"};
    batch_->RefreshGrid();
  }
  void TearDown() override {
    run_.reset();
    batch_.reset();
    CoreHostFixture::TearDown();
  }
  // A frame of the drawing with a PDF set of the file plotter on A3, fitted to the paper.
  CPlotNode& AddFrame(const char* code, const char* name, double minX, double maxX) {
    CFoundFrame frame{code, name, "", minX, 0, maxX, 297};
    ui::GridRow* row = batch_->AddFrameRow(grid_.row(0), batch_->CreateNode(frame));
    CPlotNode& node = *CDwgGridCtrl::NodeOf(row);
    PlotSet set;
    set.strName = "PDF";
    set.strPlotter = "DWG To PDF.pc3";
    set.strPaperName = "ISO full bleed A3 (420.00 x 297.00 mm)";
    set.strMediaName = "ISO_full_bleed_A3_(420.00_x_297.00_MM)";
    set.strOrientation = "横向";
    set.strStyleSheet = "acad.ctb";
    set.bFitToPaper = true;
    node.m_strPlotSet2 = set.strName;
    node.m_pPlotSet2 = std::make_unique<PlotSet>(set);
    return node;
  }
  std::string PdfCell(int index) const { return grid_.RowAt(index)->item(columns_.pdf)->text(); }
  bool Printed(const std::string& text) const {
    return host_->transcript().find(text) != std::string::npos;
  }
  bool Told(const std::string& text) const {
    for (const std::string& line : user_.message_lines())
      if (line.find(text) != std::string::npos)
        return true;
    return false;
  }

  ui::ScriptedUser user_;
  ui::ScopedUser scoped_{&user_};
  CDwgGridCtrl grid_;  // never created: no window
  CFrameGridColumns columns_;
  CPlotSetStore store_;
  RecordingWindow window_;
  std::unique_ptr<CFrameBatch> batch_;
  std::unique_ptr<CPlotRun> run_;
  fs::path drawing_;
};

TEST_F(PlotRunTest, EachTickedFrameGetsItsPdfAndTheRunLeavesTheDrawingAsItWas) {
  const std::string before = testkit::ReadFileBytes(drawing_);
  CPlotNode& first = AddFrame("C-10", "图10", 0, 420);
  CPlotNode& second = AddFrame("C-11", "图11", 703, 1000);
  CPlotNode& unticked = AddFrame("C-12", "图12", 0, 420);
  grid_.RowAt(3)->replace_item(columns_.select, ui::GridItem::make_check(false));
  ASSERT_EQ(grid_.hwnd(), ui::kNoWindow);

  run_->Plot();

  for (const CPlotNode* node : {&first, &second}) {
    SCOPED_TRACE(node->m_strFileName);
    EXPECT_EQ(node->m_strPdfState, kStateMade);
    EXPECT_EQ(node->m_strOutText2, OutputFileOf(node->m_strOutDwgPath, "pdf"));
    EXPECT_EQ(testkit::ReadFileBytes(node->m_strOutText2).substr(0, 5), "%PDF-");
    // The paper and the scale taken for the result keys.
    EXPECT_NE(node->m_strExtentsCopy, node->m_strExtents);
  }
  EXPECT_EQ(PdfCell(1), kStateMade);
  EXPECT_EQ(PdfCell(2), kStateMade);
  EXPECT_NE(unticked.m_strPdfState, kStateMade);
  EXPECT_FALSE(fs::exists(OutputFileOf(unticked.m_strOutDwgPath, "pdf")));
  EXPECT_TRUE(Told("打印完成！"));
  EXPECT_EQ(run_->m_bBusy, 0);
  EXPECT_TRUE(run_->m_arrPdfWaits.empty());
  // The run opened the drawing itself: it is closed again, unsaved.
  EXPECT_EQ(host_->documents().find(drawing_), nullptr);
  EXPECT_EQ(testkit::ReadFileBytes(drawing_), before);
  EXPECT_TRUE(window_.shows.empty());
}

TEST_F(PlotRunTest, TwoFramesOfOneOutputNameStopTheRunBeforeAnythingIsMade) {
  CPlotNode& first = AddFrame("C-10", "图10", 0, 420);
  CPlotNode& twin = AddFrame("C-10", "图10", 703, 1000);
  run_->Plot();
  EXPECT_TRUE(Told("图幅[ C-10 图10 ]重复，请修改之后再重试！"));
  EXPECT_EQ(twin.m_strRepeat, "图幅重复");
  for (const CPlotNode* node : {&first, &twin}) {
    EXPECT_NE(node->m_strPdfState, kStateMade);
    EXPECT_FALSE(fs::exists(OutputFileOf(node->m_strOutDwgPath, "pdf")));
  }
  EXPECT_EQ(host_->documents().find(drawing_), nullptr);
  EXPECT_EQ(run_->m_bBusy, 0);
}

// A frame drawing that cannot be written is not made, though an older one is there.
TEST_F(PlotRunTest, AFrameDrawingThatCannotBeWrittenIsNotMade) {
  CPlotCheckSettings& s = module_->plotCheck;
  s.CreateDwg = "1";
  s.bCreateDwg = true;
  CPlotNode& frame = AddFrame("C-10", "图10", 0, 420);
  const fs::path older = frame.m_strOutDwgPath;
  fs::copy_file(drawing_, older);
  ASSERT_TRUE(platform::fs::set_read_only(older, true).ok());
  const std::string before = testkit::ReadFileBytes(older);

  run_->Plot();

  EXPECT_EQ(frame.m_strPdfState, kStateMade);
  EXPECT_EQ(frame.m_strDwgState, kStateCancelled);
  EXPECT_EQ(testkit::ReadFileBytes(older), before);
  EXPECT_EQ(run_->m_bBusy, 0);
}

// A frame drawing whose name a folder has is told with the reason, and the run ends at its
// frame as at a failed plot: the frame is cancelled and named, the next one is not reached,
// and the folder is left as it was.
TEST_F(PlotRunTest, AFrameDrawingThatCannotBeSavedEndsTheRunAtItsFrame) {
  CPlotCheckSettings& s = module_->plotCheck;
  s.CreateDwg = "1";
  s.bCreateDwg = true;
  CPlotNode& first = AddFrame("C-10", "图10", 0, 420);
  CPlotNode& second = AddFrame("C-11", "图11", 703, 1000);
  const fs::path taken = first.m_strOutDwgPath;
  fs::create_directories(taken / "kept");

  run_->Plot();

  EXPECT_TRUE(Printed("\n\t生成文件错误：" + taken.string() + "：cannot save " + taken.string() +
                      ": not a regular file\n"))
      << host_->transcript();
  EXPECT_FALSE(Printed("开始生成缩略图")) << host_->transcript();
  EXPECT_EQ(first.m_strPdfState, kStateMade);
  EXPECT_EQ(first.m_strDwgState, kStateCancelled);
  EXPECT_EQ(grid_.RowAt(1)->item(columns_.dwg)->text(), kStateCancelled);
  EXPECT_TRUE(fs::is_directory(taken / "kept"));
  EXPECT_NE(second.m_strPdfState, kStateMade);
  EXPECT_NE(second.m_strDwgState, kStateMade);
  EXPECT_FALSE(fs::exists(OutputFileOf(second.m_strOutDwgPath, "pdf")));
  EXPECT_FALSE(fs::exists(second.m_strOutDwgPath));
  EXPECT_FALSE(Told("打印完成！"));
  EXPECT_TRUE(Told("以下图幅打印失败，已取消：\nC-10 图10\n\n打印已中止，其余1个图幅未打印。"));
  EXPECT_EQ(run_->m_bBusy, 0);
  EXPECT_EQ(host_->documents().find(drawing_), nullptr);
}

// A LTSCALE the host refuses leaves the drawing's own, and the run says so.
TEST_F(PlotRunTest, ALtScaleTheHostRefusesIsTold) {
  CPlotNode& frame = AddFrame("C-10", "图10", 0, 420);
  run_->m_bSetLtScale = 1;
  run_->m_dLtScale = 0;
  run_->Plot();
  EXPECT_EQ(frame.m_strPdfState, kStateMade);
  EXPECT_TRUE(Printed("\n设置线型比例LTSCALE[0")) << host_->transcript();
}

// pdfFactory's file is moved to the frame's target: one that cannot be deleted is told.
TEST_F(PlotRunTest, APrinterFileThatCannotBeDeletedIsTold) {
  CPlotNode& frame = AddFrame("C-10", "图10", 0, 420);
  const fs::path target = work_ / "target.pdf";
  run_->m_arrPdfWaits = {{&frame, target.string(), "one.pdf", PdfFactoryPlotStart()}};
  const fs::path printed = work_ / "printer" / "one.pdf";
  fs::create_directories(printed.parent_path());
  cad_testing::write_text(printed, "%PDF-1.4");
  ASSERT_TRUE(platform::fs::set_read_only(printed, true).ok());
  ASSERT_TRUE(platform::win::put_files_on_clipboard(platform::win::kNoWindow, {printed}).ok());

  run_->TakeClipboardPdf(ui::kNoWindow);

  EXPECT_EQ(frame.m_strPdfState, kStateMade);
  EXPECT_EQ(testkit::ReadFileBytes(target), "%PDF-1.4");
  EXPECT_TRUE(fs::exists(printed));
  EXPECT_TRUE(Printed("\n删除打印文件失败！[" + printed.string() + "]\n")) << host_->transcript();
}

// A PDF pdfFactory put on the clipboard that cannot be copied to the frame's target is no
// PDF of the frame: it is cancelled, and its row says so.
TEST_F(PlotRunTest, APrinterFileThatCannotBeCopiedIsNotMade) {
  CPlotNode& frame = AddFrame("C-10", "图10", 0, 420);
  const fs::path target = work_ / "missing-folder" / "target.pdf";
  run_->m_arrPdfWaits = {{&frame, target.string(), "one.pdf", PdfFactoryPlotStart()}};
  const fs::path printed = work_ / "printer" / "one.pdf";
  fs::create_directories(printed.parent_path());
  cad_testing::write_text(printed, "%PDF-1.4");
  ASSERT_TRUE(platform::win::put_files_on_clipboard(platform::win::kNoWindow, {printed}).ok());

  run_->TakeClipboardPdf(ui::kNoWindow);

  EXPECT_EQ(frame.m_strPdfState, kStateCancelled);
  EXPECT_EQ(PdfCell(1), kStateCancelled);
  EXPECT_TRUE(frame.m_strOutText2.empty());
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fs::exists(printed)) << "the printer's file is kept when it was not copied";
  EXPECT_TRUE(run_->m_arrPdfWaits.empty());
}

// A run whose frames fail makes no closing message: the last box names the frame that
// failed and tells how many were not reached. A run that could not begin says why.
TEST_F(PlotRunTest, ARunTellsWhichFramesFailedAndOnlyAMadeFrameEndsItAsDone) {
  batch_->m_strResultFolder = work_ / "no-such-folder";  // no PDF can be written there
  CPlotNode& first = AddFrame("C-10", "图10", 0, 420);
  CPlotNode& second = AddFrame("C-11", "图11", 703, 1000);

  run_->Plot();

  EXPECT_EQ(first.m_strPdfState, kStateCancelled);
  EXPECT_NE(second.m_strPdfState, kStateMade);
  EXPECT_FALSE(Told("打印完成！"));
  EXPECT_TRUE(Told("以下图幅打印失败，已取消：\nC-10 图10\n\n打印已中止，其余1个图幅未打印。"));
  EXPECT_EQ(run_->m_bBusy, 0);
  EXPECT_EQ(host_->documents().find(drawing_), nullptr);
}

TEST_F(PlotRunTest, WithoutADrawingToBeginInTheRunAndThePreviewAreToldAndMakeNothing) {
  CPlotNode& frame = AddFrame("C-10", "图10", 0, 420);
  fs::remove(install_ / "Template" / "acad.dwt");
  ASSERT_TRUE(host_->documents().documents().empty());
  run_->Plot();
  run_->Preview();
  size_t told = 0;
  for (size_t at = host_->transcript().find("错误：没有打开的图纸，也无法新建图纸");
       at != std::string::npos;
       at = host_->transcript().find("错误：没有打开的图纸，也无法新建图纸", at + 1))
    ++told;
  EXPECT_EQ(told, 2u) << host_->transcript();
  EXPECT_NE(frame.m_strPdfState, kStateMade);
  EXPECT_FALSE(fs::exists(OutputFileOf(frame.m_strOutDwgPath, "pdf")));
  EXPECT_TRUE(window_.shows.empty()) << "the preview did not begin";
  EXPECT_TRUE(user_.message_lines().empty());
}

// A frame whose row goes is no longer waited for: a PDF the printer hands over later is
// no frame's.
TEST_F(PlotRunTest, AFreedFramesPdfIsNoLongerWaitedFor) {
  CPlotNode& frame = AddFrame("C-10", "图10", 0, 420);
  batch_->m_onNodeFreed = [this](const CPlotNode* node) { run_->DropPdfWait(node); };
  run_->m_arrPdfWaits = {{&frame, (work_ / "target.pdf").string(), "one.pdf", {}}};
  batch_->DeleteRow(1);
  EXPECT_TRUE(run_->m_arrPdfWaits.empty());
  EXPECT_TRUE(batch_->Nodes().empty());
}

}  // namespace
