#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>

#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "cadplugin/tools/batch_plot/batch/batch_input.h"
#include "cadplugin/tools/batch_plot/dlg_vantor_mult_plot.h"
#include "cadplugin/tools/plot_jobs/pdf_factory_file.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/plot/plot_service.h"
#include "platform/cad/test_support.h"
#include "platform/profile/profile.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/mouse_capture.h"
#include "platform/ui/windows/render.h"
#include "platform/win/clipboard.h"
#include "platform/win/messages.h"
#include "testkit/file_bytes.h"

namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;
namespace profile = platform::profile;

class BatchManagerTest : public acorel::testing::CoreHostFixture {
 protected:
  void SetUp() override {
    CoreHostFixture::SetUp();
    CPlotCheckSettings& s = module_->plotCheck;
    s.CreatePdf = "1";
    s.bCreatePdf = true;
    s.CreatePlt = s.CreateDwf = s.CreateDwg = "0";
    s.CreatePageNum = s.CreatePageSize = "1";
    s.FileNameTemplet = "{DrawCode} {DrawName}";
    folder_ = GetAppDataFolder();
    cmd_ = folder_ / kCmdDataFileName;
    results_ = folder_ / kResultDataFileName;
  }
  void TearDown() override {
    manager_.reset();
    module_->plotManager.reset();
    FreeClosedVantorMultPlot();
    CoreHostFixture::TearDown();
  }
  void Write(const fs::path& file, const char* section, const std::string& key,
             const std::string& value) {
    ASSERT_TRUE(profile::write_string(file, section, key, value).ok());
  }
  // One drawing of file id 11 whose check found two frames.
  void WriteBatchWithCheck() {
    Write(cmd_, "CmdData", "FileCount", "1");
    Write(cmd_, "CmdData", "FN1", "a.dwg");
    Write(cmd_, "CmdData", "LF1", (folder_ / "a.dwg").string());
    Write(cmd_, "CmdData", "FD1", "11");
    Write(cmd_, "CmdData", "FV1", "3");
    Write(results_, "FDwg11", "FCount", "2");
    for (int k = 0; k < 2; ++k) {
      const std::string n = std::to_string(k);
      Write(results_, "FDwg11", "DN" + n, "平面图" + n);
      Write(results_, "FDwg11", "DC" + n, "A-0" + n);
      Write(results_, "FDwg11", "ED" + n, "0,0,841,594");
    }
  }
  // The manager as the command makes it, owned by the module's slot.
  CDlgVantorMultPlot& Open(bool withCheck) {
    auto owned = std::make_unique<CDlgVantorMultPlot>(*module_, ui::kNoWindow);
    CDlgVantorMultPlot& manager = *owned;
    module_->plotManager = std::move(owned);
    manager.m_bWithCheckResults = withCheck ? 1 : 0;
    EXPECT_TRUE(manager.create_modeless().ok());
    manager.InitManager();
    return manager;
  }
  // Every frame's PDF made, as a run leaves it.
  void MarkPdfsMade(CDlgVantorMultPlot& manager) {
    for (ui::GridRow* row : manager.m_batch.TickedFrameRows()) {
      CPlotNode* node = CDwgGridCtrl::NodeOf(row);
      node->m_strPdfState = "已生成";
      node->m_strOutText2 = (folder_ / (node->m_strFileName + ".pdf")).string();
      platform::cad::testing::write_text(node->m_strOutText2, "%PDF");
    }
  }

  // Two drawings of the frame search's drawing: two model frames of the first, one of the
  // second, by the check's results.
  std::vector<fs::path> WritePreviewBatch() {
    namespace cad = platform::cad;
    const std::vector<fs::path> drawings = {work_ / "one.dwg", work_ / "two.dwg"};
    for (const fs::path& drawing : drawings) {
      const cad::testing::CommandRun made = cad::testing::run_command(
          cad::testing::python() +
          "'" ATELION_SOURCE_DIR "/cadplugin/tools/batch_plot/testdata/make_search_drawing.py' '" +
          drawing.string() + "'");
      EXPECT_EQ(made.exit_code, 0) << made.output;
    }
    Write(cmd_, "CmdData", "FileCount", "2");
    const char* ids[] = {"21", "22"};
    const char* extents[][2] = {{"0,0,420,297", "703,0,1000,420"}, {"0,0,420,297", nullptr}};
    for (int i = 0; i < 2; ++i) {
      const std::string n = std::to_string(i + 1);
      Write(cmd_, "CmdData", "FN" + n, drawings[i].filename().string());
      Write(cmd_, "CmdData", "LF" + n, drawings[i].string());
      Write(cmd_, "CmdData", "FD" + n, ids[i]);
      Write(cmd_, "CmdData", "FV" + n, "1");
      const std::string section = std::string("FDwg") + ids[i];
      Write(results_, section.c_str(), "FCount", extents[i][1] ? "2" : "1");
      for (int k = 0; k < 2 && extents[i][k]; ++k) {
        const std::string key = std::to_string(k);
        Write(results_, section.c_str(), "DN" + key, "图" + n + key);
        Write(results_, section.c_str(), "DC" + key, "C-" + n + key);
        Write(results_, section.c_str(), "ED" + key, extents[i][k]);
      }
    }
    return drawings;
  }
  static void GivePreviewSets(const std::vector<ui::GridRow*>& rows) {
    for (ui::GridRow* row : rows) {
      CPlotNode& node = *CDwgGridCtrl::NodeOf(row);
      node.m_strPlotSet2 = "PDF";
      node.m_pPlotSet2 = std::make_unique<PlotSet>(FileSet("PDF", "DWG To PDF.pc3"));
      node.m_strPlotSet3 = "DWF";
      node.m_pPlotSet3 = std::make_unique<PlotSet>(FileSet("DWF", "DWF6 ePlot.pc3"));
    }
  }
  // Each answer is typed at a preview prompt only, not to the command line before it.
  void AnswerPreviewPrompts(std::vector<std::string> answers) {
    answers_ = std::move(answers);
    next_answer_ = 0;
    host_->set_input_source([this](std::string& buffer) {
      const std::string& said = host_->transcript();
      const std::string prompt = "按ESC结束预览\n";
      const bool atPrompt = said.size() >= prompt.size() &&
                            said.compare(said.size() - prompt.size(), prompt.size(), prompt) == 0;
      if (atPrompt && next_answer_ < answers_.size())
        buffer += answers_[next_answer_++];
      return !buffer.empty();
    });
  }
  // A set of a file plotter on A3, fitted to the paper.
  static PlotSet FileSet(const char* name, const char* plotter) {
    PlotSet set;
    set.strName = name;
    set.strPlotter = plotter;
    set.strPaperName = "ISO full bleed A3 (420.00 x 297.00 mm)";
    set.strMediaName = "ISO_full_bleed_A3_(420.00_x_297.00_MM)";
    set.strOrientation = "横向";
    set.strStyleSheet = "acad.ctb";
    set.bFitToPaper = true;
    return set;
  }

  ui::ScriptedUser user_;
  ui::ScopedUser scoped_{&user_};
  fs::path folder_, cmd_, results_;
  std::unique_ptr<CDlgVantorMultPlot> manager_;
  std::vector<std::string> answers_;
  size_t next_answer_ = 0;
};

TEST_F(BatchManagerTest, ColumnsFollowTheOutputSettings) {
  struct Case {
    const char* plt;
    const char* pageSize;
    bool foldA1, pageSizeColumn;
  };
  const Case cases[] = {{"1", "0", true, false}, {"1", "1", false, true}, {"0", "0", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("CreatePlt ") + c.plt + " CreatePageSize " + c.pageSize);
    module_->plotCheck.CreatePlt = c.plt;
    module_->plotCheck.CreatePageSize = c.pageSize;
    module_->plotCheck.ShowSplitFile = "0";
    CDlgVantorMultPlot& manager = Open(false);
    std::vector<std::string> titles;
    for (int i = 0; i < manager.m_wndGrid.column_count(); ++i)
      titles.push_back(manager.m_wndGrid.column(i).title);
    auto has = [&](const char* title) {
      return std::find(titles.begin(), titles.end(), title) != titles.end();
    };
    EXPECT_EQ(has("折A1幅面"), c.foldA1);
    EXPECT_EQ(has("图幅"), c.pageSizeColumn);
    EXPECT_EQ(has("PLT"), std::string(c.plt) == "1");
    // Present columns take consecutive indexes; the path column exists but is hidden.
    EXPECT_EQ(manager.m_columns.fileName, 0);
    EXPECT_EQ(manager.m_columns.select, 1);
    EXPECT_EQ(manager.m_columns.warning, manager.m_wndGrid.column_count() - 1);
    EXPECT_TRUE(manager.m_wndGrid.column(manager.m_columns.filePath).hidden);
    module_->plotManager.reset();
  }
}

TEST_F(BatchManagerTest, TheButtonsAreFlatPicturesUnderTheHand) {
  CDlgVantorMultPlot& manager = Open(false);
  for (int id :
       {IDC_AUTO_FIND, IDC_SPLIT_FIND, IDC_WINDOW_ADD, IDC_BATCH_SET, IDC_DELETE_FRAMES, IDC_LOCATE,
        IDC_OPTIONS, IDC_DRIVER, IDC_PREVIEW, IDC_PLOT, ui::IDOK, ui::IDCANCEL}) {
    SCOPED_TRACE(id);
    auto* button = manager.item_as<ui::Button>(id);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->image().empty());
    EXPECT_TRUE(button->flat());
    EXPECT_EQ(ui::window_cursor(button->hwnd()), ui::IDC_HAND);
  }
  // The ticks above the grid stay plain check boxes.
  EXPECT_EQ(ui::window_cursor(manager.item(IDC_TOGGLE_SELECT)->hwnd()), ui::IDC_ARROW);
}

TEST_F(BatchManagerTest, CheckResultsGiveFrameRowsUnderTheirDrawing) {
  WriteBatchWithCheck();
  CDlgVantorMultPlot& manager = Open(true);
  ASSERT_EQ(manager.m_wndGrid.row_count(), 1);
  const std::vector<ui::GridRow*> frames = manager.m_batch.TickedFrameRows();
  ASSERT_EQ(frames.size(), 2u);
  const CPlotNode& second = *CDwgGridCtrl::NodeOf(frames[1]);
  EXPECT_EQ(second.m_strFileName, "A-01 平面图1");
  EXPECT_EQ(second.m_nResultIndex, 1);
  EXPECT_EQ(second.m_strDwgKey, "11");
  EXPECT_EQ(second.m_nFileVer, 3);
  EXPECT_EQ(second.m_strExtents, "841.0000,594.0000,0.0000,0.0000,841.0000,594.0000");
  // Both files stay for the client.
  EXPECT_TRUE(fs::exists(cmd_));
  EXPECT_TRUE(fs::exists(results_));
}

TEST_F(BatchManagerTest, OnlyFramesOfTheCheckGetTheirKeysWritten) {
  WriteBatchWithCheck();
  CDlgVantorMultPlot& manager = Open(true);
  // A frame the manager found itself carries index 0, as the check's first frame does.
  CFoundFrame found{"B-09", "立面图", "", 0, 0, 420, 297};
  std::unique_ptr<CPlotNode> node = manager.m_batch.CreateNode(found);
  node->m_strDwgKey = "11";
  manager.m_batch.AddFrameRow(manager.m_wndGrid.row(0), std::move(node));
  MarkPdfsMade(manager);
  manager.OnSaveUpload();
  EXPECT_EQ(profile::get_string(results_, "FDwg11", "DWG0", "", 2048), "A-00 平面图0");
  EXPECT_EQ(profile::get_string(results_, "FDwg11", "DWG1", "", 2048), "A-01 平面图1");
  EXPECT_EQ(profile::get_string(results_, "FDwg11", "TKS1", "", 2048), "0.00000");
  EXPECT_EQ(profile::get_string(results_, "FDwg11", "BCD1", "-", 2048), "");
  EXPECT_EQ(profile::get_string(results_, "FDwg11", "PDF0", "", 2048),
            (folder_ / "A-00 平面图0.pdf").string());
  EXPECT_EQ(VantorMultPlot(), nullptr);  // closed
  EXPECT_EQ(module_->plotManager, nullptr);
}

TEST_F(BatchManagerTest, ARefusedResultWriteIsToldAndKeepsTheManager) {
  WriteBatchWithCheck();
  CDlgVantorMultPlot& manager = Open(true);
  MarkPdfsMade(manager);
  ASSERT_EQ(::chmod(results_.c_str(), 0444), 0);
  manager.OnSaveUpload();
  ASSERT_EQ(::chmod(results_.c_str(), 0644), 0);
  bool told = false;
  for (const std::string& line : user_.message_lines())
    told = told || line.find("无法写入结果文件") != std::string::npos;
  EXPECT_TRUE(told);
  EXPECT_EQ(VantorMultPlot(), &manager);
}

TEST_F(BatchManagerTest, SavingNeedsEveryOutputThatIsOn) {
  WriteBatchWithCheck();
  CDlgVantorMultPlot& manager = Open(true);
  manager.OnSaveUpload();
  ASSERT_FALSE(user_.message_lines().empty());
  EXPECT_NE(user_.message_lines().back().find("图纸【A-00 平面图0】未生成PDF文件，不能保存."),
            std::string::npos);
  EXPECT_EQ(VantorMultPlot(), &manager);
  EXPECT_EQ(profile::get_string(results_, "FDwg11", "PDF0", "none", 2048), "none");
}

// With PLT, PDF and DWF on, each kind is needed in its own right: one not made refuses the
// upload with its own box by the frame's file name, one whose file is missing by the
// frame's name; a PLT its set sends to the device has no file to miss.
TEST_F(BatchManagerTest, SavingRefusesEachKindThatIsOnWithoutItsFile) {
  CPlotCheckSettings& s = module_->plotCheck;
  s.CreatePlt = s.CreateDwf = "1";
  s.bCreatePlt = s.bCreateDwf = true;
  WriteBatchWithCheck();
  CDlgVantorMultPlot& manager = Open(true);
  MarkPdfsMade(manager);
  for (ui::GridRow* row : manager.m_batch.TickedFrameRows()) {
    CPlotNode& node = *CDwgGridCtrl::NodeOf(row);
    node.m_strPltState = node.m_strDwfState = "已生成";
    PlotSet plt;
    plt.bPlotToFile = true;
    node.SetFirstPlotSet(plt);
    for (const char* extension : {"plt", "dwf"})
      platform::cad::testing::write_text(OutputFileOf(node.m_strOutDwgPath, extension), "made");
  }
  CPlotNode& first = *CDwgGridCtrl::NodeOf(manager.m_batch.TickedFrameRows().front());
  const std::string plt = OutputFileOf(first.m_strOutDwgPath, "plt");
  const std::string dwf = OutputFileOf(first.m_strOutDwgPath, "dwf");
  const std::string pdf = first.m_strOutText2;
  const struct {
    const char* name;
    std::function<void()> spoil, mend;
    const char* told;
  } cases[] = {
      {"the PLT not made", [&] { first.m_strPltState = "未生成"; },
       [&] { first.m_strPltState = "已生成"; }, "图纸【A-00 平面图0】未生成PLT文件，不能保存."},
      {"the DWF not made", [&] { first.m_strDwfState = "未生成"; },
       [&] { first.m_strDwfState = "已生成"; }, "图纸【A-00 平面图0】未生成DWF文件，不能保存."},
      {"the PLT file missing", [&] { fs::remove(plt); },
       [&] { platform::cad::testing::write_text(plt, "made"); },
       "图纸【平面图0】未生成PLT文件，不能保存."},
      {"the PDF file missing", [&] { fs::remove(pdf); },
       [&] { platform::cad::testing::write_text(pdf, "%PDF"); },
       "图纸【平面图0】未生成PDF文件，不能保存."},
      {"the DWF file missing", [&] { fs::remove(dwf); },
       [&] { platform::cad::testing::write_text(dwf, "made"); },
       "图纸【平面图0】未生成DWF文件，不能保存."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.spoil();
    const size_t before = user_.message_lines().size();
    manager.OnSaveUpload();
    ASSERT_EQ(user_.message_lines().size(), before + 1);
    EXPECT_NE(user_.message_lines().back().find(c.told), std::string::npos)
        << user_.message_lines().back();
    EXPECT_EQ(VantorMultPlot(), &manager);
    EXPECT_EQ(profile::get_string(results_, "FDwg11", "PDF0", "none", 2048), "none");
    c.mend();
  }
  // The first frame's PLT went to the device: the upload goes on and hands both frames back.
  first.m_pPlotSet1->bPlotToFile = false;
  fs::remove(plt);
  manager.OnSaveUpload();
  EXPECT_EQ(profile::get_string(results_, "FDwg11", "PDF0", "none", 2048), pdf);
  EXPECT_EQ(VantorMultPlot(), nullptr);
}

TEST_F(BatchManagerTest, ClosingAsksOnlyWhenRowsExist) {
  Write(cmd_, "CmdData", "FileCount", "0");
  CDlgVantorMultPlot& empty = Open(false);
  empty.OnExit();
  EXPECT_TRUE(user_.message_lines().empty());
  EXPECT_EQ(VantorMultPlot(), nullptr);
  FreeClosedVantorMultPlot();

  user_.answer(kCloseQuestion, ui::IDNO);
  WriteBatchWithCheck();
  CDlgVantorMultPlot& manager = Open(true);
  manager.OnExit();
  EXPECT_EQ(VantorMultPlot(), &manager);
  manager.m_run.m_bBusy = 1;  // a run: closing is turned away without a question
  manager.OnExit();
  EXPECT_EQ(user_.message_lines().size(), 1u);
  manager.m_run.m_bBusy = 0;
  ui::ScriptedUser yes;
  yes.answer(kCloseQuestion, ui::IDYES);
  ui::ScopedUser answeringYes(&yes);
  manager.OnExit();
  EXPECT_EQ(VantorMultPlot(), nullptr);
}

TEST_F(BatchManagerTest, DuplicatesByNameOrByFrameDrawingPath) {
  WriteBatchWithCheck();
  CDlgVantorMultPlot& manager = Open(true);
  std::vector<ui::GridRow*> rows = manager.m_batch.TickedFrameRows();
  CPlotNode& first = *CDwgGridCtrl::NodeOf(rows[0]);
  CPlotNode& second = *CDwgGridCtrl::NodeOf(rows[1]);
  EXPECT_FALSE(
      manager.m_batch.CheckDuplicateFrame(first.m_strFileName, manager.m_wndGrid.IndexOf(rows[0])));
  // An edit renamed the second frame but its drawing path is the first one's, in other case.
  second.m_strOutDwgPath = first.m_strOutDwgPath;
  for (char& c : second.m_strOutDwgPath)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(
      manager.m_batch.CheckDuplicateFrame(first.m_strFileName, manager.m_wndGrid.IndexOf(rows[0])));
  EXPECT_EQ(second.m_strRepeat, "图幅重复");
  EXPECT_TRUE(first.m_strRepeat.empty());
}

// pdfFactory's PDF goes to the frame whose plot made it: a list of the user's own, even
// with a PDF of the same name older than the plot, is left alone.
TEST_F(BatchManagerTest, AClipboardPdfGoesToTheFrameThatWaitsForItOnly) {
  WriteBatchWithCheck();
  CDlgVantorMultPlot& manager = Open(true);
  CPlotNode& frame = *CDwgGridCtrl::NodeOf(manager.m_batch.TickedFrameRows()[0]);
  const fs::path target = folder_ / "target.pdf";
  manager.m_run.m_arrPdfWaits = {{&frame, target.string(), "a.pdf", PdfFactoryPlotStart()}};
  auto offer = [&](const fs::path& file) {
    platform::cad::testing::write_text(file, file.parent_path().filename().string());
    ASSERT_TRUE(platform::win::put_files_on_clipboard(platform::win::kNoWindow, {file}).ok());
  };
  const fs::path users = work_ / "users";
  const fs::path printer = work_ / "pdfFactory";
  fs::create_directories(users);
  fs::create_directories(printer);
  offer(users / "a.txt");      // no PDF
  offer(users / "other.pdf");  // another name
  // The same name, but from before the plot.
  platform::cad::testing::write_text(users / "a.pdf", "users");
  fs::last_write_time(users / "a.pdf", fs::file_time_type::clock::now() - std::chrono::hours(1));
  ASSERT_TRUE(
      platform::win::put_files_on_clipboard(platform::win::kNoWindow, {users / "a.pdf"}).ok());
  EXPECT_EQ(manager.m_run.m_arrPdfWaits.size(), 1u);
  EXPECT_FALSE(fs::exists(target));
  for (const char* name : {"other.pdf", "a.pdf"})
    EXPECT_TRUE(fs::exists(users / name)) << name;

  offer(printer / "A.PDF");
  EXPECT_TRUE(manager.m_run.m_arrPdfWaits.empty());
  EXPECT_EQ(frame.m_strPdfState, "已生成");
  EXPECT_EQ(frame.m_strOutText2, target.string());
  EXPECT_EQ(platform::cad::testing::read_text(target), "pdfFactory");
  EXPECT_FALSE(fs::exists(printer / "A.PDF"));
  // A PDF copied later is no frame's.
  offer(printer / "a.pdf");
  EXPECT_EQ(platform::cad::testing::read_text(target), "pdfFactory");
  EXPECT_TRUE(fs::exists(printer / "a.pdf"));
}

TEST_F(BatchManagerTest, OnlyASelectedFrameRowGetsTheMenuWithoutTheOutputsThatAreOff) {
  WriteBatchWithCheck();
  module_->plotCheck.CreatePdf = "0";
  CDlgVantorMultPlot& manager = Open(true);
  user_.answer_menu("删除图幅(&D)");
  auto rightClick = [&] {
    (void)platform::win::send_message(manager.hwnd(), ui::WM_CONTEXTMENU, 0, 0);  // the menu tells
  };
  manager.m_wndGrid.select(manager.m_wndGrid.row(0));  // a drawing row: no menu
  rightClick();
  EXPECT_TRUE(user_.transcript().empty());
  manager.m_wndGrid.select(manager.m_batch.TickedFrameRows()[1]);
  rightClick();
  ASSERT_EQ(user_.transcript().size(), 1u);
  EXPECT_EQ(user_.transcript()[0].text,
            "修改图幅(&E)|删除图幅(&D)|图幅定位(&L)|定位到生成文件夹(&L)...");
  EXPECT_EQ(manager.m_batch.Nodes().size(), 1u);  // the chosen row was deleted
}

// The grid's rows carry their pictures (a drawing's, a frame's) and the frame menu's items
// theirs.
TEST_F(BatchManagerTest, RowsAndMenuItemsShowTheirPictures) {
  WriteBatchWithCheck();
  CDlgVantorMultPlot& manager = Open(true);
  const std::vector<ui::Image>& images = manager.m_wndGrid.image_list();
  ASSERT_GT(images.size(), 20u);
  EXPECT_FALSE(images[17].empty());
  EXPECT_FALSE(images[20].empty());
  // Both pictures are outlined in dark blue, drawn left in the name column of each row.
  const ui::Image shown = ui::render_window(manager.m_wndGrid.hwnd());
  int outlinedRows = 0;
  for (ui::GridRow* row : manager.m_wndGrid.AllRows()) {
    const ui::Rect cell = manager.m_wndGrid.cell_rect(row, manager.m_columns.fileName);
    int outline = 0;
    for (int y = cell.top; y < cell.bottom; ++y)
      for (int x = cell.left; x < cell.left + 40 && x < cell.right; ++x)
        outline += shown.pixel(x, y) == ui::rgb(0, 0, 128) ? 1 : 0;
    outlinedRows += outline > 10 ? 1 : 0;
  }
  EXPECT_EQ(outlinedRows, 3);  // the drawing and its two frames
  if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
    // Only a copy for whoever asked for the pictures: no check reads it.
    (void)ui::save_window_png(manager.hwnd(), fs::path(keep) / "dialog_39131_rows.png");

  const ui::Menu menu = FrameRowMenu();
  int pictured = 0;
  for (const ui::MenuItem& item : menu.items()) {
    if (item.separator)
      continue;
    SCOPED_TRACE(item.text);
    ASSERT_NE(item.bitmap_id, 0);
    EXPECT_FALSE(ui::load_bitmap(item.bitmap_id).empty());
    ++pictured;
  }
  EXPECT_EQ(pictured, 7);
}

// "拆分识别" shows the whole drawing; without a drawing it says so on the command line.
TEST_F(BatchManagerTest, SplitRecognitionZoomsToTheDrawingsExtents) {
  const fs::path drawing = work_ / "far.dwg";
  ASSERT_EQ(platform::cad::testing::run_command(platform::cad::testing::python() +
                                                "-c \"import ezdxf,sys; d=ezdxf.new(); "
                                                "d.modelspace().add_line((5000,5000),(5100,5300)); "
                                                "d.saveas(sys.argv[1])\" '" +
                                                drawing.string() + "'")
                .exit_code,
            0);
  CDlgVantorMultPlot& manager = Open(false);
  ASSERT_TRUE(host_->documents().open(drawing).ok());
  ui::click_item(manager.hwnd(), IDC_SPLIT_FIND);
  const platform::cad::ViewState view = host_->current_view();
  EXPECT_NEAR(view.center.x, 5050, 1);
  EXPECT_NEAR(view.center.y, 5150, 1);
  EXPECT_GE(view.height, 300);
  EXPECT_LT(view.height, 400);
  EXPECT_EQ(host_->transcript().find("全屏显示失败"), std::string::npos);

  host_->documents().close_all();
  ui::click_item(manager.hwnd(), IDC_SPLIT_FIND);
  EXPECT_NE(host_->transcript().find("\n全屏显示失败.\n"), std::string::npos);
}

TEST_F(BatchManagerTest, DeletingRowsFreesTheirFrames) {
  WriteBatchWithCheck();
  CDlgVantorMultPlot& manager = Open(true);
  ASSERT_EQ(manager.m_batch.Nodes().size(), 2u);
  // The second frame waits for its PDF from the clipboard: a deleted frame waits no more.
  const CPlotNode* second = CDwgGridCtrl::NodeOf(manager.m_wndGrid.RowAt(2));
  manager.m_run.m_arrPdfWaits = {{second, (folder_ / "b.pdf").string(), "a.pdf", {}}};
  manager.m_batch.DeleteRow(2);  // the second frame row
  EXPECT_TRUE(manager.m_run.m_arrPdfWaits.empty());
  EXPECT_EQ(manager.m_batch.Nodes().size(), 1u);
  EXPECT_EQ(manager.m_wndGrid.AllRows().size(), 2u);
  manager.m_batch.DeleteRow(9);  // beyond the rows: nothing
  manager.m_batch.RemoveFrameRows(manager.m_wndGrid.row(0));
  EXPECT_TRUE(manager.m_batch.Nodes().empty());
  EXPECT_EQ(manager.m_wndGrid.AllRows().size(), 1u);
}

TEST_F(BatchManagerTest, ThePreviewShowsEachKindOfEachFrameInTurnUntilEsc) {
  namespace cad = platform::cad;
  const std::vector<fs::path> drawings = WritePreviewBatch();
  std::string bytes[2];
  for (int i = 0; i < 2; ++i)
    bytes[i] = testkit::ReadFileBytes(drawings[i]);
  CPlotCheckSettings& s = module_->plotCheck;
  s.CreateDwf = "1";
  s.bCreateDwf = true;
  CDlgVantorMultPlot& manager = Open(true);
  // A line type scale of more digits than "%g" keeps.
  manager.m_run.m_bSetLtScale = 1;
  manager.m_run.m_dLtScale = 1.23456789;
  const std::vector<ui::GridRow*> rows = manager.m_batch.TickedFrameRows();
  ASSERT_EQ(rows.size(), 3u);
  GivePreviewSets(rows);

  // The first DWF prompt answered (0, 0) is asked once more; Esc at the last PDF prompt.
  AnswerPreviewPrompts({"0,0\n", "\n", "\n", "\n", "\n", "\n", "\x03"});
  manager.OnPreview();

  struct Shown {
    const char* drawing;
    const char* device;
    double minX, maxX;
  };
  const Shown expected[] = {{"one.dwg", "DWF6 ePlot.pc3", 0, 420},
                            {"one.dwg", "DWG To PDF.pc3", 0, 420},
                            {"one.dwg", "DWF6 ePlot.pc3", 703, 1000},
                            {"one.dwg", "DWG To PDF.pc3", 703, 1000},
                            {"two.dwg", "DWF6 ePlot.pc3", 0, 420}};
  const std::vector<cad::plot::PreviewRecord>& previews = host_->plot_service().previews();
  ASSERT_EQ(previews.size(), std::size(expected)) << host_->transcript();
  for (size_t i = 0; i < previews.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(previews[i].document_name.find(expected[i].drawing), std::string::npos)
        << previews[i].document_name;
    EXPECT_EQ(previews[i].config_name, expected[i].device);
    EXPECT_NEAR(previews[i].area_min.x, expected[i].minX, 0.01);
    EXPECT_NEAR(previews[i].area_max.x, expected[i].maxX, 0.01);
  }
  auto prompts = [&](const char* kind) {
    const std::string prompt =
        std::string("回车或点鼠标开始预览【") + kind + "】效果，按ESC结束预览";
    size_t count = 0;
    for (size_t at = host_->transcript().find(prompt); at != std::string::npos;
         at = host_->transcript().find(prompt, at + 1))
      ++count;
    return count;
  };
  EXPECT_EQ(prompts("DWF"), 4u);
  EXPECT_EQ(prompts("PDF"), 3u);
  EXPECT_EQ(prompts("PLT"), 0u);  // PLT is off
  // The manager is back; the first drawing was closed, the last previewed one stays open;
  // nothing was made and no drawing was saved.
  EXPECT_TRUE(manager.visible());
  EXPECT_EQ(host_->documents().find(drawings[0]), nullptr);
  ASSERT_NE(host_->documents().find(drawings[1]), nullptr);
  EXPECT_EQ(host_->documents().find(drawings[1])->database().header_real("$LTSCALE"), 1.23456789);
  for (ui::GridRow* row : rows) {
    const CPlotNode& node = *CDwgGridCtrl::NodeOf(row);
    EXPECT_NE(node.m_strPdfState, kStateMade);
    EXPECT_NE(node.m_strDwfState, kStateMade);
    EXPECT_FALSE(fs::exists(OutputFileOf(node.m_strOutDwgPath, "pdf")));
  }
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(testkit::ReadFileBytes(drawings[i]), bytes[i]);
}

// The user has the first drawing open, changed: the preview works in it and moves on to
// the second, leaving the first open with the user's changes and without its own.
TEST_F(BatchManagerTest, AUsersOpenDrawingStaysOpenThroughThePreviewAsTheUserLeftIt) {
  namespace cad = platform::cad;
  const std::vector<fs::path> drawings = WritePreviewBatch();
  platform::Result<cad::Document*> opened = host_->documents().open(drawings[0]);
  ASSERT_TRUE(opened.ok());
  cad::Document* own = opened.value();
  ASSERT_TRUE(host_->set_variable("LTSCALE", "7"));
  CDlgVantorMultPlot& manager = Open(true);
  manager.m_run.m_bSetLtScale = 1;
  manager.m_run.m_dLtScale = 2;
  GivePreviewSets(manager.m_batch.TickedFrameRows());
  AnswerPreviewPrompts({"\n", "\n", "\n"});  // the PDF of each of the three frames
  manager.OnPreview();

  ASSERT_EQ(host_->plot_service().previews().size(), 3u) << host_->transcript();
  ASSERT_EQ(host_->documents().find(drawings[0]), own);
  EXPECT_TRUE(own->is_modified());
  EXPECT_EQ(own->database().header_real("$LTSCALE"), 7);
  // The second, which the preview opened, stays open as the preview left it.
  ASSERT_NE(host_->documents().find(drawings[1]), nullptr);
  EXPECT_EQ(host_->documents().find(drawings[1])->database().header_real("$LTSCALE"), 2);
}

}  // namespace
