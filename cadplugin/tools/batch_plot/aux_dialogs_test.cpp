#include "cadplugin/tools/batch_plot/aux_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "cadplugin/core/testing/core_test_fixture.h"
#include "cadplugin/tools/batch_plot/dlg_vantor_mult_plot.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"

namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;

class AuxDialogsTest : public acorel::testing::CoreHostFixture {
 protected:
  // Where a window's picture goes: ATELION_UI_PNG_DIR keeps it for a person to look at.
  void SavePicture(ui::Hwnd hwnd, const char* name) {
    const char* keep = std::getenv("ATELION_UI_PNG_DIR");
    const fs::path folder = keep ? fs::path(keep) : work_;
    ASSERT_TRUE(ui::save_window_png(hwnd, folder / name).ok());
    EXPECT_GT(fs::file_size(folder / name), 0u);
  }
  ui::ScriptedUser user_;
  ui::ScopedUser scoped_{&user_};
};

TEST_F(AuxDialogsTest, TheRecognitionModeIsTheCheckedRadio) {
  user_.on_dialog(IDD_AUTHOR_ASK, [&](const ui::DialogShown& shown) {
    auto* dialog = ui::Dialog::from_hwnd(shown.hwnd);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), "图框识别选项");
    SavePicture(shown.hwnd, "dialog_39000.png");
    ui::click_item(shown.hwnd, IDC_MODE_WINDOW);
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  CDlgAuthorAsk ask;
  EXPECT_EQ(ask.do_modal(), ui::IDOK);
  EXPECT_EQ(ask.RecognitionMode, 1);
}

TEST_F(AuxDialogsTest, NameAndCodeNeedANameAndTheSheetListIsSorted) {
  struct Case {
    const char* given;
    const char* chosen;
  };
  const Case cases[] = {{"A1", "A1"}, {"A", "A0"}, {"B5", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    ui::ScriptedUser user;
    ui::ScopedUser scoped(&user);
    user.answer("请输入图纸名称！", ui::IDOK);
    user.on_dialog(IDD_GET_NAME_CODE, [&](const ui::DialogShown& shown) {
      auto* dialog = ui::Dialog::from_hwnd(shown.hwnd);
      auto* sheets = dialog->item_as<ui::ComboBox>(IDC_NC_SHEET);
      ASSERT_NE(sheets, nullptr);
      ASSERT_EQ(sheets->count(), 5);
      EXPECT_EQ(sheets->item_text(0), "A0");
      EXPECT_EQ(sheets->item_text(4), "A4");
      SavePicture(shown.hwnd, "dialog_39130.png");
      ui::fill_edit(dialog->item(IDC_NC_NAME)->hwnd(), "");
      ui::click_item(shown.hwnd, ui::IDOK);  // refused: no name
      EXPECT_FALSE(dialog->ended());
      ui::fill_edit(dialog->item(IDC_NC_NAME)->hwnd(), "平面图");
      ui::click_item(shown.hwnd, IDC_NC_PORTRAIT);
      ui::click_item(shown.hwnd, ui::IDOK);
    });
    CDlgGetNameCode dialog(*module_);
    dialog.SheetSize = c.given;
    EXPECT_EQ(dialog.do_modal(), ui::IDOK);
    EXPECT_EQ(dialog.DrawName, "平面图");
    EXPECT_EQ(dialog.DrawCode, "");  // may stay empty
    EXPECT_EQ(dialog.SheetSize, c.chosen);
    EXPECT_EQ(dialog.Orientation, 1);
    EXPECT_EQ(user.message_lines().size(), 1u);
  }
}

TEST_F(AuxDialogsTest, TheManagerWithItsStatesColoured) {
  CPlotCheckSettings& s = module_->plotCheck;
  s.CreatePdf = s.CreateDwg = "1";
  s.bCreatePdf = s.bCreateDwg = true;
  s.ShowSplitFile = "1";
  auto owned = std::make_unique<CDlgVantorMultPlot>(*module_, ui::kNoWindow);
  CDlgVantorMultPlot& manager = *owned;
  module_->plotManager = std::move(owned);
  manager.m_batch.m_arrFileNames = {"first.dwg"};
  manager.m_batch.m_arrLocalFiles = {"/batch/first.dwg"};
  manager.m_batch.m_arrFileIds = {"11"};
  manager.m_batch.m_arrFileVers = {"2"};
  ASSERT_TRUE(manager.create_modeless().ok());
  manager.InitManager();
  EXPECT_EQ(manager.text(), "多文件批量转换/打印管理器");
  const char* names[] = {"平面图", "立面图"};
  for (const char* name : names) {
    CFoundFrame frame{"A-01", name, "Model", 0, 0, 420, 297};
    manager.m_batch.AddFrameRow(manager.m_wndGrid.row(0), manager.m_batch.CreateNode(frame));
  }
  std::vector<ui::GridRow*> rows = manager.m_batch.TickedFrameRows();
  ASSERT_EQ(rows.size(), 2u);
  rows[0]->item(manager.m_columns.pdf)->set_text("已生成");
  rows[0]->item(manager.m_columns.pdf)->set_colours(ui::rgb(113, 227, 147), ui::kDefaultColour);
  rows[1]->item(manager.m_columns.pdf)->set_text("已取消");
  rows[1]->item(manager.m_columns.pdf)->set_colours(ui::rgb(255, 0, 0), ui::kDefaultColour);
  SavePicture(manager.hwnd(), "dialog_39131.png");
  module_->plotManager.reset();
}

}  // namespace
