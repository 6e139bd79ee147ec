/*
 * Drives the frame grid's commands through real dialogs and clicks, with a scripted user answering
 * the boxes and a recorder standing in for the shell. Open builds a manager with one drawing and
 * two frames, which the tests reach by row index: 0 is the drawing, 1 and 2 are its frames. The
 * options tests change the module's settings, run a script inside the modal dialog and then
 * compare the settings, the manager's run values and the settings file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "cadplugin/tools/batch_plot/dlg_confidel_cmd.h"
#include "cadplugin/tools/batch_plot/dlg_vantor_mult_plot.h"
#include "platform/cad/test_support.h"
#include "platform/fs/attributes.h"
#include "platform/profile/profile.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/data_exchange.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/win/messages.h"

namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;
namespace shell = platform::shell;

// Expected when OK is pressed in the options with no output ticked.
constexpr const char* kNothingChosen = "请至少选择生成一类文件！";

class RowCommandsTest : public acorel::testing::CoreHostFixture {
 protected:
  // The base fixture goes first, because the settings changed here belong to the module it
  // provides.
  void SetUp() override {
    CoreHostFixture::SetUp();
    CPlotCheckSettings& s = module_->plotCheck;
    // The strings decide whether an output is offered at all, the flags below whether it is ticked
    // for the run. The tests set the two apart to tell them from each other.
    s.CreatePdf = s.CreateDwf = s.CreatePlt = "1";
    s.bCreatePdf = s.bCreateDwf = s.bCreatePlt = true;
    s.CreateDwg = "0";
    s.FileNameTemplet = "{DrawCode} {DrawName}";
    toolIni_ = GetModuleFolder() / "TLVantorPlotSet.ini";
    // A file left from an earlier run would hide whether a test wrote its keys itself.
    fs::remove(toolIni_);
    // A box or menu that no test has announced fails the test instead of waiting for an answer.
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
  }
  // The manager was built on a reference to the module, so it has to go before the base fixture
  // takes the module down.
  void TearDown() override {
    fs::remove(toolIni_);
    module_->plotManager.reset();
    FreeClosedVantorMultPlot();
    CoreHostFixture::TearDown();
  }
  // A manager with one drawing row and two frame rows under it.
  CDlgVantorMultPlot& Open() {
    // Moving the pointer into the module hands over ownership but leaves the object where it is,
    // so the reference taken before the move stays good for the caller.
    auto owned = std::make_unique<CDlgVantorMultPlot>(*module_, ui::kNoWindow);
    CDlgVantorMultPlot& manager = *owned;
    module_->plotManager = std::move(owned);
    // The four lists run in parallel, one entry per drawing, and are filled before InitManager so
    // that row 0 exists when the frames are added under it.
    manager.m_batch.m_arrFileNames = {"first.dwg"};
    manager.m_batch.m_arrLocalFiles = {(work_ / "first.dwg").string()};
    manager.m_batch.m_arrFileIds = {"11"};
    manager.m_batch.m_arrFileVers = {"2"};
    EXPECT_TRUE(manager.create_modeless().ok());
    manager.InitManager();
    for (const char* name : {"平面图", "立面图"}) {
      CFoundFrame frame{"A-01", name, "Model", 0, 0, 420, 297};
      manager.m_batch.AddFrameRow(manager.m_wndGrid.row(0), manager.m_batch.CreateNode(frame));
    }
    return manager;
  }
  // Only for frame rows: the node is dereferenced unchecked, so index 0, the drawing, must not be
  // asked for.
  static CPlotNode& Node(CDlgVantorMultPlot& manager, int index) {
    return *CDwgGridCtrl::NodeOf(manager.m_wndGrid.RowAt(index));
  }
  // Pictures go to the folder named by the environment variable when it is set, otherwise to the
  // test's work folder.
  void SavePicture(ui::Hwnd hwnd, const char* name) {
    const char* keep = std::getenv("ATELION_UI_PNG_DIR");
    const fs::path folder = keep ? fs::path(keep) : work_;
    ASSERT_TRUE(ui::save_window_png(hwnd, folder / name).ok());
  }
  // Runs the output options with the script on the dialog.
  void RunOptions(CDlgVantorMultPlot& manager, std::function<void(ui::Dialog&)> script) {
    user_.on_dialog(IDD_CONFIDEL_CMD, [script](const ui::DialogShown& shown) {
      script(*ui::Dialog::from_hwnd(shown.hwnd));
    });
    ui::click_item(manager.hwnd(), IDC_OPTIONS);
  }
  static bool Ticked(ui::Dialog& d, int id) {
    return d.item_as<ui::Button>(id)->check() == ui::BST_CHECKED;
  }
  std::string ToolKey(const char* key) {
    return platform::profile::get_string(toolIni_, "Setting", key, "<none>", 64);
  }

  // Declared before scoped_, which keeps its address: members are built in this order and
  // destroyed in reverse.
  ui::ScriptedUser user_;
  ui::ScopedUser scoped_{&user_};
  fs::path toolIni_;
};

// Whether a result may be opened is decided by the frame's state text first and by the file
// second. The table points at the state field of each kind, so one loop can run both situations.
TEST_F(RowCommandsTest, ResultsOpenThroughTheShellOnlyWhenMade) {
  CDlgVantorMultPlot& manager = Open();
  CPlotNode& frame = Node(manager, 1);
  const fs::path pdf = work_ / "A-01 平面图.pdf";
  platform::cad::testing::write_text(pdf, "%PDF");
  frame.m_strOutText2 = (work_ / "A-01 平面图.PDF").string();  // the printer's case
  // The frame gets no PLT path of its own in this test. The expected .plt has the folder and stem
  // of this drawing path, and no .dwf is written, so that kind covers the missing file.
  frame.m_strOutDwgPath = (work_ / "A-01 平面图.dwg").string();
  platform::cad::testing::write_text(work_ / "A-01 平面图.plt", "plt");
  struct Case {
    const char* kind;
    std::function<void()> open;
    std::string* state;
    std::string file;  // "" when the file is missing
  };
  const Case cases[] = {
      {"PDF", [&] { manager.OpenPdfResult(1); }, &frame.m_strPdfState, pdf.string()},
      {"PLT", [&] { manager.OpenPltResult(1); }, &frame.m_strPltState,
       (work_ / "A-01 平面图.plt").string()},
      {"DWF", [&] { manager.OpenDwfResult(1); }, &frame.m_strDwfState, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // A new recorder and user for each kind, so that the counts below start from zero.
    shell::ShellRecorder recorder;
    ui::ScriptedUser user;
    ui::ScopedUser scoped(&user);
    const std::string notMade = std::string("【") + c.kind + "】文件未生成，不能浏览.";
    user.answer(notMade, ui::IDOK);
    *c.state = "未生成";
    // For PDF and PLT the file is already on disk at this point, yet the state alone brings up the
    // message and keeps the shell out of it.
    c.open();
    ASSERT_EQ(user.message_lines().size(), 1u);
    EXPECT_NE(user.message_lines()[0].find(notMade), std::string::npos);
    EXPECT_TRUE(recorder.opens().empty());
    *c.state = "已生成";
    c.open();
    EXPECT_EQ(user.message_lines().size(), 1u);  // a missing file fails quietly
    if (c.file.empty()) {
      EXPECT_TRUE(recorder.opens().empty());
    } else {
      ASSERT_EQ(recorder.opens().size(), 1u);
      EXPECT_EQ(recorder.opens()[0],
                (shell::ShellOpen{"open", c.file, "", "", shell::kShowNormal}));
    }
  }
  // A drawing row or an index beyond the rows: nothing.
  shell::ShellRecorder recorder;
  manager.OpenPdfResult(0);
  manager.OpenPdfResult(7);
  // The one open expected below is this folder's, which proves that the two calls before it opened
  // nothing.
  manager.OpenResultFolder();
  ASSERT_EQ(recorder.opens().size(), 1u);
  EXPECT_EQ(recorder.opens()[0].file, manager.m_batch.m_strResultFolder.string());
}

TEST_F(RowCommandsTest, ADoubleClickOrTheMenuOpensTheSelectedFramesPdf) {
  CDlgVantorMultPlot& manager = Open();
  CPlotNode& frame = Node(manager, 2);
  frame.m_strPdfState = "已生成";
  frame.m_strOutText2 = (work_ / "second.pdf").string();
  platform::cad::testing::write_text(frame.m_strOutText2, "%PDF");
  shell::ShellRecorder recorder;
  // The double click carries the position 0, 0 both times; what changes between the two is the
  // selected row, and that decides what opens.
  manager.m_wndGrid.select(manager.m_wndGrid.row(0));  // the drawing row
  // The grid's answers mean nothing: what the shell was asked to open tells.
  (void)platform::win::send_message(manager.m_wndGrid.hwnd(), ui::WM_LBUTTONDBLCLK, 0, 0);
  EXPECT_TRUE(recorder.opens().empty());
  manager.m_wndGrid.select(manager.m_wndGrid.RowAt(2));
  // The grid's answers mean nothing: what the shell was asked to open tells.
  (void)platform::win::send_message(manager.m_wndGrid.hwnd(), ui::WM_LBUTTONDBLCLK, 0, 0);
  for (const char* item : {"浏览[PDF]文件", "定位到生成文件夹(&L)..."}) {
    ui::ScriptedUser user;
    ui::ScopedUser scoped(&user);
    // The menu choice has to be waiting before the message is sent, because the menu is answered
    // while send_message is still running.
    user.answer_menu(item);
    // The manager's answer means nothing: what the shell was asked to open tells.
    (void)platform::win::send_message(manager.hwnd(), ui::WM_CONTEXTMENU, 0, 0);
  }
  const std::vector<shell::ShellOpen> opens = recorder.opens();
  // One from the double click on the frame and one from each menu item. The double click on the
  // drawing row adds none.
  ASSERT_EQ(opens.size(), 3u);
  EXPECT_EQ(opens[0].file, frame.m_strOutText2);
  EXPECT_EQ(opens[1].file, frame.m_strOutText2);
  EXPECT_EQ(opens[2].file, manager.m_batch.m_strResultFolder.string());
}

TEST_F(RowCommandsTest, SelectCommandsReplaceEveryCheckCell) {
  CDlgVantorMultPlot& manager = Open();
  const std::vector<ui::GridRow*> rows = manager.m_wndGrid.AllRows();
  ASSERT_EQ(rows.size(), 3u);
  // Collects addresses only. The earlier cells are compared as pointers later and not read again,
  // as they may be gone by then.
  auto cells = [&] {
    std::vector<const ui::GridItem*> out;
    for (ui::GridRow* row : rows)
      out.push_back(row->item(manager.m_columns.select));
    return out;
  };
  // One digit per row in grid order, the drawing first: "011" would mean an unticked drawing above
  // two ticked frames.
  auto states = [&] {
    std::string out;
    for (ui::GridRow* row : rows)
      out += row->item(manager.m_columns.select)->checked() ? '1' : '0';
    return out;
  };
  const std::vector<const ui::GridItem*> before = cells();
  ui::click_item(manager.hwnd(), IDC_SELECT_NONE);
  EXPECT_EQ(states(), "000");
  const std::vector<const ui::GridItem*> after = cells();
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_NE(before[i], after[i]) << i;  // a new cell, not the old one edited
  ui::click_item(manager.hwnd(), IDC_SELECT_ALL);
  EXPECT_EQ(states(), "111");
  // The toggle box (ticked at the start) unticked by a click: drawing rows too.
  ui::click_item(manager.hwnd(), IDC_TOGGLE_SELECT);
  EXPECT_EQ(states(), "000");
  EXPECT_TRUE(manager.m_batch.TickedFrameRows().empty());
  ui::click_item(manager.hwnd(), IDC_TOGGLE_SELECT);
  EXPECT_EQ(states(), "111");
  ui::click_item(manager.hwnd(), IDC_TOGGLE_EXPAND);
  EXPECT_FALSE(manager.m_wndGrid.row(0)->expanded());
  ui::click_item(manager.hwnd(), IDC_TOGGLE_EXPAND);
  EXPECT_TRUE(manager.m_wndGrid.row(0)->expanded());
  // A run turns the commands away.
  manager.m_run.m_bBusy = 1;
  // The rows stay at "111", although the same click cleared them earlier in this test.
  ui::click_item(manager.hwnd(), IDC_SELECT_NONE);
  EXPECT_EQ(states(), "111");
  manager.m_run.m_bBusy = 0;
}

// No frame is ticked by the test itself: the question appears because the frames Open adds are
// ticked already.
TEST_F(RowCommandsTest, DeletingTickedFramesAsksFirst) {
  CDlgVantorMultPlot& manager = Open();
  const char* question = "确定要删除所有选中的图幅吗？";
  {
    // Takes over from the fixture's user inside this block, so the refusal is counted here and
    // user_ starts with an empty record for the second round.
    ui::ScriptedUser no;
    ui::ScopedUser scoped(&no);
    no.answer(question, ui::IDNO);
    ui::click_item(manager.hwnd(), IDC_DELETE_FRAMES);
    ASSERT_EQ(no.message_lines().size(), 1u);
    EXPECT_NE(no.message_lines()[0].find(question), std::string::npos);
    EXPECT_EQ(manager.m_batch.Nodes().size(), 2u);
  }
  user_.answer(question, ui::IDYES);
  ui::click_item(manager.hwnd(), IDC_DELETE_FRAMES);
  EXPECT_TRUE(manager.m_batch.Nodes().empty());
  EXPECT_EQ(manager.m_wndGrid.AllRows().size(), 1u);  // the drawing row stays
  // Nothing ticked any more: no question.
  ui::click_item(manager.hwnd(), IDC_DELETE_FRAMES);
  // Still the single question answered with yes; a second one would have raised the count.
  EXPECT_EQ(user_.message_lines().size(), 1u);
}

TEST_F(RowCommandsTest, LocatingNeedsASelectedFrameRow) {
  CDlgVantorMultPlot& manager = Open();
  manager.m_wndGrid.select(manager.m_wndGrid.row(0));
  ui::click_item(manager.hwnd(), IDC_LOCATE);  // a drawing row: nothing
  // The whole transcript is compared, so a dialog of another kind would be noticed as well as a
  // message.
  EXPECT_TRUE(user_.transcript().empty());
}

TEST_F(RowCommandsTest, OptionsDialogIsBuiltFromItsTemplate) {
  CDlgVantorMultPlot& manager = Open();
  // Set before the dialog opens, because the command copies the settings into the dialog just
  // before it runs.
  module_->plotCheck.ShowSplitFile = "0";
  RunOptions(manager, [&](ui::Dialog& d) {
    EXPECT_EQ(d.text(), "生成设置");
    struct Item {
      int id;
      const char* text;
      bool visible;
    };
    const Item items[] = {
        {IDC_CC_SET_LTSCALE, "LTSCALE：", true},
        {IDC_CC_SPLIT, "图幅拆分为单文件", true},
        {IDC_CC_PDF, "生成PDF文件", true},
        {IDC_CC_PLT, "生成PLT打印文件", true},
        {IDC_CC_DWF, "生成DWF文件", true},
        {IDC_CC_ONLY_MISSING, "打印中止后执行继续打印时，仅打印未生成的图幅", true},
        {IDC_CC_SAVE_AFTER_EACH, "打印完成一个图幅后立保存上传", false},
        {ui::IDOK, "确定", true},
        {ui::IDCANCEL, "取消", true}};
    for (const Item& item : items) {
      SCOPED_TRACE(item.text);
      ASSERT_NE(d.item(item.id), nullptr);
      EXPECT_EQ(d.item(item.id)->text(), item.text);
      EXPECT_EQ(d.item(item.id)->visible(), item.visible);
    }
    EXPECT_FALSE(d.item(IDC_CC_SPLIT)->enabled());  // ShowSplitFile "0"
    EXPECT_FALSE(d.item(IDC_CC_LTSCALE)->enabled());
    // Taken before Cancel, while the window still exists.
    SavePicture(d.hwnd(), "dialog_39393.png");
    ui::click_item(d.hwnd(), ui::IDCANCEL);
  });
}

// Covers two ways of not accepting: OK is refused while nothing is ticked, and Cancel drops the
// ticks made afterwards.
TEST_F(RowCommandsTest, OptionsNeedAnOutputAndCancelChangesNothing) {
  CPlotCheckSettings& s = module_->plotCheck;
  s.CreatePdf = "0";
  s.bCreatePdf = s.bCreateDwf = s.bCreatePlt = false;
  CDlgVantorMultPlot& manager = Open();
  user_.answer(kNothingChosen, ui::IDOK);
  RunOptions(manager, [&](ui::Dialog& d) {
    EXPECT_FALSE(d.item(IDC_CC_PDF)->enabled());
    EXPECT_FALSE(Ticked(d, IDC_CC_PDF));
    ui::click_item(d.hwnd(), ui::IDOK);
    EXPECT_FALSE(d.ended());
    // These ticks would be a valid choice, so only the Cancel that follows can explain why the
    // settings stay unchanged.
    ui::click_item(d.hwnd(), IDC_CC_DWF);
    ui::click_item(d.hwnd(), IDC_CC_ONLY_MISSING);
    ui::click_item(d.hwnd(), ui::IDCANCEL);
  });
  ASSERT_EQ(user_.message_lines().size(), 1u);
  // The framework's own box: OK alone, without an icon.
  EXPECT_NE(user_.message_lines()[0].find("|" + std::string(kNothingChosen) + "|0x0|"),
            std::string::npos)
      << user_.message_lines()[0];
  EXPECT_FALSE(s.bCreateDwf);
  EXPECT_EQ(s.OnlyPrnNotCrDwg, 0);
  // The file is written only after OK, so a cancelled dialog must not even create it.
  EXPECT_FALSE(fs::exists(toolIni_));
}

TEST_F(RowCommandsTest, ADisabledTickedOutputCountsAndOkTakesEverythingBack) {
  CPlotCheckSettings& s = module_->plotCheck;
  s.CreatePdf = "0";  // off by setting, on at run time: ticked and disabled
  s.bCreatePdf = true;
  s.bCreateDwf = s.bCreatePlt = false;
  s.AfterPrnToSave = 1;
  CDlgVantorMultPlot& manager = Open();
  // Set after Open, since the scale and its switch belong to the manager and not to the module's
  // settings.
  manager.m_run.m_bSetLtScale = 1;
  manager.m_run.m_dLtScale = 2.5;
  RunOptions(manager, [&](ui::Dialog& d) {
    EXPECT_TRUE(Ticked(d, IDC_CC_PDF));
    EXPECT_FALSE(d.item(IDC_CC_PDF)->enabled());
    EXPECT_TRUE(d.item(IDC_CC_LTSCALE)->enabled());
    // Filled while the edit is still enabled; the click below switches it off.
    ui::fill_edit(d.item(IDC_CC_LTSCALE)->hwnd(), "0.75");
    ui::click_item(d.hwnd(), IDC_CC_SET_LTSCALE);  // unticked: the edit off, its value kept
    EXPECT_FALSE(d.item(IDC_CC_LTSCALE)->enabled());
    ui::click_item(d.hwnd(), IDC_CC_ONLY_MISSING);
    ui::click_item(d.hwnd(), ui::IDOK);
  });
  // PDF is the only output ticked and its box is disabled, so the absence of a message shows that
  // a disabled tick still counts as an output.
  EXPECT_TRUE(user_.message_lines().empty());
  EXPECT_TRUE(s.bCreatePdf);
  EXPECT_FALSE(s.bCreateDwf);
  EXPECT_EQ(manager.m_run.m_bSetLtScale, 0);
  // Started at 2.5: the number typed before the box was unticked is taken back although scaling is
  // now off.
  EXPECT_DOUBLE_EQ(manager.m_run.m_dLtScale, 0.75);
  EXPECT_EQ(s.OnlyPrnNotCrDwg, 1);
  EXPECT_EQ(s.AfterPrnToSave, 1);  // the hidden box passes it through
  EXPECT_EQ(ToolKey("OnlyPrnNotCrDwg"), "1");
  EXPECT_EQ(ToolKey("AfterPrnToSave"), "1");
  // The switches are the module's: a later manager starts with them.
  EXPECT_TRUE(module_->plotCheck.bCreatePdf);
}

// Options the settings file refuses are in force all the same, and the user is told that
// they were not kept.
TEST_F(RowCommandsTest, OptionsThatCannotBeSavedAreTold) {
  // Written first and locked afterwards. The known value 0 lets the end of the test tell an
  // untouched file from a changed one.
  platform::cad::testing::write_text(toolIni_, "[Setting]\r\nOnlyPrnNotCrDwg=0\r\n");
  ASSERT_TRUE(platform::fs::set_read_only(toolIni_, true).ok());
  CDlgVantorMultPlot& manager = Open();
  user_.answer_containing("生成设置未能保存", ui::IDOK);
  RunOptions(manager, [&](ui::Dialog& d) {
    ui::click_item(d.hwnd(), IDC_CC_ONLY_MISSING);
    ui::click_item(d.hwnd(), ui::IDOK);
  });
  ASSERT_EQ(user_.message_lines().size(), 1u);
  EXPECT_NE(user_.message_lines()[0].find("生成设置未能保存，请检查以下文件是否可写："),
            std::string::npos);
  EXPECT_NE(user_.message_lines()[0].find(toolIni_.string()), std::string::npos);
  // The value in force and the one on disk differ from here on: 1 in the module, 0 in the file.
  EXPECT_EQ(module_->plotCheck.OnlyPrnNotCrDwg, 1);
  EXPECT_EQ(ToolKey("OnlyPrnNotCrDwg"), "0");
}

TEST_F(RowCommandsTest, ALtScaleThatIsNoNumberKeepsTheOptionsOpen) {
  CDlgVantorMultPlot& manager = Open();
  manager.m_run.m_bSetLtScale = 1;
  user_.answer(ui::kTextNeedNumber, ui::IDOK);
  RunOptions(manager, [&](ui::Dialog& d) {
    // The text is rejected when OK is pressed, and the same dialog stays open for a second try
    // with a valid number.
    ui::fill_edit(d.item(IDC_CC_LTSCALE)->hwnd(), "abc");
    ui::click_item(d.hwnd(), ui::IDOK);
    EXPECT_FALSE(d.ended());
    ui::fill_edit(d.item(IDC_CC_LTSCALE)->hwnd(), "3");
    ui::click_item(d.hwnd(), ui::IDOK);
  });
  // The count covers both presses of OK, so "3" was accepted without another message.
  ASSERT_EQ(user_.message_lines().size(), 1u);
  EXPECT_NE(user_.message_lines()[0].find(ui::kTextNeedNumber), std::string::npos);
  EXPECT_DOUBLE_EQ(manager.m_run.m_dLtScale, 3.0);
}

}  // namespace
