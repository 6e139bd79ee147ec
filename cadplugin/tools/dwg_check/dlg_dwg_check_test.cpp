// The check window over two drawings in a host of its own, with the plug-in's module
// state: what it lists on its tabs, the drawings it leaves open, the results 应用 writes.
#include "cadplugin/tools/dwg_check/dlg_dwg_check.h"

#include <gtest/gtest.h>

#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "platform/cad/host/documents.h"
#include "platform/fs/attributes.h"
#include "platform/profile/profile.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/win/messages.h"
#include "testkit/file_bytes.h"
#include "testkit/file_size_limit.h"

namespace cad = platform::cad;
namespace ui = platform::ui;

namespace {

class DwgCheckDialogTest : public acorel::testing::CoreHostFixture {
 protected:
  void SetUp() override {
    CoreHostFixture::SetUp();
    cad::testing::CommandRun made = cad::testing::run_command(
        cad::testing::python() +
        "'" ATELION_SOURCE_DIR "/cadplugin/tools/dwg_check/testdata/make_check_drawings.py' '" +
        work_.string() + "'");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    for (const char* name : {"A", "B"})
      std::filesystem::rename(work_ / (std::string(name) + ".dxf"),
                              work_ / (std::string(name) + ".dwg"));
    handoff_ = GetAppDataFolder();
    Write("DwgCheckSet.ini", "DwgCheck",
          {{"ArName", "图名|图号|比例"},
           {"ArCode", "DRAWNAME|DRAWCODE|"},
           {"ArWidth", "20|10|8"},
           {"ArMark", "图名|图号|比例"},
           {"ArShow", "1|1|1"},
           {"ArMust", "0|0|0"},
           {"ArFeild", "0|0|0"}});
    Write("DwgCheckSet.ini", "SignPara", {{"SnLabel", "设计"}, {"SnCode", "SJ"}});
    Write("TmpLayersInfo.ini", "Layers", {{"Count", "1"}, {"N0", "WALL"}, {"C0", "1"}});
    Write("TmpCmdData.ini", "CmdData",
          {{"FileCount", "3"},
           {"LF1", (work_ / "A.dwg").c_str()},
           {"FD1", "11"},
           {"LF2", "C:\\drawings\\"},
           {"FD2", "99"},
           {"LF3", (work_ / "B.dwg").c_str()},
           {"FD3", "12"}});
    CPlotCheckSettings& s = module_->plotCheck;
    s.T0_BlockName = "TK_";
    s.TKREF_NAME = "REF";
    s.CheckResultFormat =
        "文件{FILENUM}\\r\\n图框{DWGNUM} 错误{ERRORNUM} 图层{LAYERNUM} 字体{FONTNUM}";
    module_->projectInfo.LBDrawScale = "比例";
  }
  void Write(const char* file, const char* section,
             std::initializer_list<std::pair<const char*, const char*>> keys) {
    for (const auto& [key, value] : keys)
      ASSERT_TRUE(platform::profile::write_string(handoff_ / file, section, key, value).ok());
  }
  // Starts the check and lets the host run its steps until it is done (a check that never
  // ends fails once the host has taken a generous number of messages).
  void Check(CDlgDwgCheck& check) {
    check.LoadFileList();
    for (int taken = 0; check.Checking() && taken < kMostCheckMessages; ++taken) {
      platform::win::Msg msg;
      if (!platform::win::get_message(&msg))
        break;
      host_->dispatch_retrieved(msg);
    }
    EXPECT_FALSE(check.Checking());
  }
  static constexpr int kMostCheckMessages = 100000;
  static std::string Cell(const ui::GridRow* row, int column) {
    return row != nullptr && row->item(column) ? row->item(column)->text() : "<none>";
  }

  std::filesystem::path handoff_;
};

TEST_F(DwgCheckDialogTest, TwoDrawingsAreCheckedAndTheirFramesWritten) {
  // B is open with a change of its own before the check.
  platform::Result<cad::Document*> opened = host_->documents().open(work_ / "B.dwg");
  ASSERT_TRUE(opened.ok());
  cad::Document* b = opened.value();
  ASSERT_TRUE(host_->set_variable("LTSCALE", "7"));
  ASSERT_TRUE(b->is_modified());

  ui::ScriptedUser user;
  user.answer("在当前图纸中共有[1]处严重错误，是否要跳过错误继续操作？", ui::IDYES);
  ui::ScopedUser scoped(&user);
  CDlgDwgCheck check(*module_, host_->main_window());
  ASSERT_TRUE(check.create_modeless().ok());
  Check(check);

  EXPECT_EQ(check.counts().files, 2);
  EXPECT_EQ(check.counts().frames, 4);
  EXPECT_EQ(check.counts().errors, 1);  // A's first frame, which B's first repeats
  EXPECT_EQ(check.counts().layers, 2);  // WALL of another colour, ROOF not listed
  EXPECT_EQ(check.item_text(IDC_DWG_CHECK_SUMMARY), "文件2\r\n图框4 错误1 图层2 字体1");
  // Only the drawing the check opened was closed; B keeps its change.
  EXPECT_EQ(host_->documents().find(work_ / "A.dwg"), nullptr);
  ASSERT_EQ(host_->documents().find(work_ / "B.dwg"), b);
  EXPECT_TRUE(b->is_modified());

  const ui::GridRow* a = check.frameGrid().row(0);
  ASSERT_EQ(a->sub_rows().size(), 2u);
  EXPECT_EQ(Cell(a, 0), "A.dwg");
  EXPECT_EQ(a->item(0)->image(), kDrawingRowImage);
  EXPECT_EQ(Cell(a->sub_rows()[0].get(), 0), "总平面图");
  EXPECT_EQ(Cell(a->sub_rows()[0].get(), 1), "A1");
  EXPECT_EQ(Cell(a->sub_rows()[0].get(), 4), "S-01");
  // B's first frame repeats A's: its whole row is red.
  const ui::GridRow* repeat = check.frameGrid().row(1)->sub_rows()[0].get();
  EXPECT_EQ(repeat->item(0)->background_colour(), ui::rgb(255, 0, 0));
  EXPECT_EQ(Cell(check.layerGrid().row(0)->sub_rows()[0].get(), 0), "WALL");
  // The host ships txt.shx: only A's style of a font no installation has is missing.
  const ui::GridRow* fonts = check.fontGrid().row(0);
  ASSERT_EQ(fonts->sub_rows().size(), 1u);
  EXPECT_EQ(Cell(fonts->sub_rows()[0].get(), 1), "missing_font.shx");
  EXPECT_EQ(fonts->sub_rows()[0].get()->item(1)->text_colour(), ui::rgb(255, 0, 0));
  ASSERT_NE(check.fontGrid().row(1), nullptr);
  EXPECT_TRUE(check.fontGrid().row(1)->sub_rows().empty());

  const char* tabs[] = {"frames", "layers", "fonts"};
  for (int i = 2; i >= 0; --i) {
    check.tabs().SetActiveTab(i);
    EXPECT_TRUE((i == 0   ? check.frameGrid()
                 : i == 1 ? check.layerGrid()
                          : check.fontGrid())
                    .visible());
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      // Only a copy for whoever asked for the pictures: no check reads it.
      (void)ui::save_window_png(check.hwnd(), std::filesystem::path(keep) /
                                                  ("dwg_check_" + std::string(tabs[i]) + ".png"));
  }

  ui::click_item(check.hwnd(), IDC_DWG_CHECK_APPLY);
  // The keyboard goes to the drawing's view, where the plot command is typed.
  ASSERT_NE(host_->documents().current(), nullptr);
  EXPECT_NE(host_->documents().current()->view_window(), ui::kNoWindow);
  EXPECT_EQ(ui::get_focus(), host_->documents().current()->view_window());
  EXPECT_EQ(testkit::ReadFileBytes(handoff_ / "TmpResultData.ini"),
            testkit::ReadFileBytes(ATELION_SOURCE_DIR
                                   "/cadplugin/tools/dwg_check/testdata/check_results.ini"));
  EXPECT_TRUE(std::filesystem::exists(handoff_ / "TmpCmdData.ini"));  // kept for the manager
  EXPECT_EQ(check.hwnd(), ui::kNoWindow);
  host_->run_pending();
  EXPECT_NE(host_->transcript().find("ACORELVANTORPLOT"), std::string::npos) << host_->transcript();
  for (const ui::BoxRecord& box : user.transcript())
    EXPECT_FALSE(box.unexpected) << box.text;
}

TEST_F(DwgCheckDialogTest, ADiskFullAtApplyKeepsTheOldResultsAndTellsTheUser) {
  ui::ScriptedUser user;
  user.answer("在当前图纸中共有[1]处严重错误，是否要跳过错误继续操作？", ui::IDYES);
  user.answer_containing("检查结果无法写入文件：", ui::IDOK);
  ui::ScopedUser scoped(&user);
  CDlgDwgCheck check(*module_, host_->main_window());
  ASSERT_TRUE(check.create_modeless().ok());
  Check(check);
  Write("TmpResultData.ini", "FDwgOld", {{"FCount", "1"}, {"DN0", "上次的结果"}});
  const std::string old = testkit::ReadFileBytes(handoff_ / "TmpResultData.ini");
  host_->clear_transcript();
  {
    // Room for the old file's size, not for the new results.
    testkit::FileSizeLimit full(old.size() + 16);
    ui::click_item(check.hwnd(), IDC_DWG_CHECK_APPLY);
  }
  EXPECT_EQ(testkit::ReadFileBytes(handoff_ / "TmpResultData.ini"), old);
  ASSERT_EQ(user.message_lines().size(), 1u);
  EXPECT_NE(user.message_lines()[0].find("检查结果无法写入文件："), std::string::npos);
  EXPECT_NE(check.hwnd(), ui::kNoWindow) << "the window stays for another try";
  host_->run_pending();
  EXPECT_EQ(host_->transcript().find("ACORELVANTORPLOT"), std::string::npos) << host_->transcript();

  ui::click_item(check.hwnd(), IDC_DWG_CHECK_APPLY);
  EXPECT_EQ(testkit::ReadFileBytes(handoff_ / "TmpResultData.ini"),
            testkit::ReadFileBytes(ATELION_SOURCE_DIR
                                   "/cadplugin/tools/dwg_check/testdata/check_results.ini"))
      << "with room again";
}

TEST_F(DwgCheckDialogTest, APathLongerThanTheListTakesIsRefusedNotCut) {
  // A copy of A whose path is exactly 2,047 characters long, and a listed path that is
  // that path and more: cut to 2,047 characters it would name the copy.
  std::filesystem::path deep = work_;
  while (deep.string().size() + 1 + 200 + 1 + 5 < 2047)
    deep /= std::string(200, 'd');
  deep /= std::string(2047 - deep.string().size() - 1 - 5 - 1, 'e');
  std::filesystem::create_directories(deep);
  const std::filesystem::path copy = deep / "A.dwg";
  ASSERT_EQ(copy.string().size(), 2047u);
  std::filesystem::copy_file(work_ / "A.dwg", copy);
  const std::string listed = copy.string() + "x.dwg";
  for (const std::string& path : {copy.string(), listed}) {
    SCOPED_TRACE(path.size());
    Write("TmpCmdData.ini", "CmdData",
          {{"FileCount", "2"},
           {"LF1", path.c_str()},
           {"FD1", "11"},
           {"LF2", (work_ / "B.dwg").c_str()},
           {"FD2", "12"}});
    ui::ScriptedUser user;
    ui::ScopedUser scoped(&user);
    host_->clear_transcript();
    CDlgDwgCheck check(*module_, host_->main_window());
    ASSERT_TRUE(check.create_modeless().ok());
    Check(check);
    const bool fits = path == copy.string();
    EXPECT_EQ(check.counts().files, fits ? 2 : 1);
    EXPECT_EQ(Cell(check.frameGrid().row(0), 0), fits ? "A.dwg" : "B.dwg");
    EXPECT_EQ(host_->transcript().find("图纸路径超过2047个字符") != std::string::npos, !fits)
        << host_->transcript();
  }
}

// A frame double-clicked while the check is still opening a drawing (the opening pumps
// messages) is shown only once the check is done, as 应用 and 关闭 wait for it.
TEST_F(DwgCheckDialogTest, AFrameDoubleClickedWhileADrawingOpensIsShownAfterTheCheck) {
  // B opens read-only: the host tells the command line so while B is still opening.
  ASSERT_TRUE(platform::fs::set_read_only(work_ / "B.dwg", true).ok());
  ui::ScriptedUser user;
  ui::ScopedUser scoped(&user);
  CDlgDwgCheck check(*module_, host_->main_window());
  ASSERT_TRUE(check.create_modeless().ok());
  constexpr const char* kBrowsePrompt = "按ESC或者点鼠标结束浏览";
  bool clicked = false;
  bool shownMeanwhile = false;
  host_->documents().set_notice_sink([&](const std::string& line) {
    host_->print(line + "\n");
    if (line.find("opened read-only") == std::string::npos || clicked)
      return;
    clicked = true;
    // A's first frame, listed before B was opened.
    const ui::GridRow* frame = check.frameGrid().row(0)->sub_rows().at(0).get();
    check.frameGrid().select(const_cast<ui::GridRow*>(frame));
    const ui::Rect cell = check.frameGrid().cell_rect(frame, 0);
    ui::double_click_at(check.frameGrid().hwnd(), {cell.left + 4, (cell.top + cell.bottom) / 2});
    shownMeanwhile = host_->transcript().find(kBrowsePrompt) != std::string::npos;
  });
  Check(check);
  ASSERT_TRUE(clicked);
  EXPECT_FALSE(shownMeanwhile);
  EXPECT_EQ(check.counts().frames, 4);  // the check went on as it was
  const std::string& transcript = host_->transcript();
  const size_t prompt = transcript.find(kBrowsePrompt);
  ASSERT_NE(prompt, std::string::npos) << transcript;
  EXPECT_GT(prompt, transcript.rfind("==获取字体信息")) << transcript;
  // Shown in its drawing, which the check had closed again.
  EXPECT_NE(host_->documents().find(work_ / "A.dwg"), nullptr);
}

TEST_F(DwgCheckDialogTest, CloseDeletesTheDrawingListAndNothingIsWritten) {
  ui::ScriptedUser user;
  ui::ScopedUser scoped(&user);
  CDlgDwgCheck check(*module_, host_->main_window());
  ASSERT_TRUE(check.create_modeless().ok());
  Check(check);
  ui::click_item(check.hwnd(), ui::IDCANCEL);
  EXPECT_FALSE(std::filesystem::exists(handoff_ / "TmpCmdData.ini"));
  EXPECT_FALSE(std::filesystem::exists(handoff_ / "TmpResultData.ini"));
  // Two listed drawings: both were closed after their check.
  EXPECT_EQ(host_->documents().find(work_ / "A.dwg"), nullptr);
  EXPECT_EQ(host_->documents().find(work_ / "B.dwg"), nullptr);
}

}  // namespace
