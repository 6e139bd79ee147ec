/*
 * Drives the frame dialog through its modal run with scripted clicks and checks what comes back in
 * the lists. Run stores a script and opens the dialog; the handler set in SetUp then calls the
 * script with the shown dialog. Each script ends by clicking a button that closes it, after which
 * the test reads the result and the lists.
 */
#include "cadplugin/tools/dwg_dir/dlg_dwg_dir_cr.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/win/test_desktop.h"

namespace {

namespace ui = platform::ui;

class DlgDwgDirCrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
    // The handler looks up script_ only when the dialog is shown, so Run must store the script
    // before do_modal.
    user_.on_dialog(IDD_DWG_DIR_CR, [this](const ui::DialogShown& shown) {
      script_(*dynamic_cast<CDlgDwgDirCr*>(ui::Dialog::from_hwnd(shown.hwnd)));
    });
  }
  int Run(DwgFrameList& lists, std::function<void(CDlgDwgDirCr&)> script) {
    script_ = std::move(script);
    CDlgDwgDirCr dialog(lists);
    return dialog.do_modal();
  }

  // Member order matters: scoped_ holds the address of user_, so it is built after it and
  // destroyed before it.
  platform::win::testing::TestDesktop desktop_;
  ui::ScriptedUser user_;
  ui::ScopedUser scoped_{&user_};
  std::function<void(CDlgDwgDirCr&)> script_;
};

TEST_F(DlgDwgDirCrTest, EmptyItCannotBeSavedAndClosingChangesNothing) {
  DwgFrameList lists;
  // The answer is queued before the run, since a message box without one would be reported as
  // unexpected and fail the test.
  user_.answer("没有任何添加的图幅！", ui::IDOK);
  int result = Run(lists, [](CDlgDwgDirCr& d) {
    ASSERT_EQ(d.grid().column_count(), 5);
    for (int c = 0; c < 5; ++c) {
      SCOPED_TRACE(c);
      EXPECT_EQ(d.grid().column(c).header_align, ui::GridAlign::kCenter);
      EXPECT_EQ(d.grid().column(c).align, ui::GridAlign::kLeft);
    }
    // With no row selected the delete button must do nothing.
    ui::click_item(d.hwnd(), IDC_DWG_DIR_CR_DELETE);
    ui::click_item(d.hwnd(), ui::IDOK);
    EXPECT_FALSE(d.ended());
    ui::click_item(d.hwnd(), ui::IDCANCEL);
  });
  EXPECT_EQ(result, ui::IDCANCEL);
  EXPECT_TRUE(lists.drawingNames.empty());
}

TEST_F(DlgDwgDirCrTest, TheRemainingRowsAndTheFirstBookAreGivenBack) {
  DwgFrameList lists{{"建筑", "建筑", "结构"},
                     {"一层", "二层", "基础"},
                     {"J-01", "J-02", "G-01"},
                     {"A1", "A1", "A0"},
                     {"1", "1", "2"},
                     {"分册1", "分册2"},
                     "",
                     0};
  int result = Run(lists, [](CDlgDwgDirCr& d) {
    ASSERT_EQ(d.grid().row_count(), 3);
    // ATELION_UI_PNG_DIR keeps the picture for a person to look at.
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      EXPECT_TRUE(
          ui::save_window_png(d.hwnd(), std::filesystem::path(keep) / "dialog_29273.png").ok());
    // Removing row 1 (二层, A1) must leave 一层 with A1 and 基础 with A0, which shows that the cells of
    // a row go together.
    d.grid().select(d.grid().row(1), 0);
    ui::click_item(d.hwnd(), IDC_DWG_DIR_CR_DELETE);
    ASSERT_EQ(d.grid().row_count(), 2);
    ui::click_item(d.hwnd(), ui::IDOK);
  });
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_EQ(lists.drawingNames, (std::vector<std::string>{"一层", "基础"}));
  EXPECT_EQ(lists.sheetSizes, (std::vector<std::string>{"A1", "A0"}));
  EXPECT_EQ(lists.chosenIndex, 0);
  // chosenIndex was already 0 before the run, so only this name, empty at first, proves that the
  // choice was written back.
  EXPECT_EQ(lists.chosenBook, "分册1");
}

}  // namespace
