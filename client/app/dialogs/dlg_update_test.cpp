/*
 * Checks the conversion of the server's notes, then opens the dialog once for each button to see
 * that the converted text reaches the edit and do_modal returns the pressed button's id.
 */
#include "client/app/dialogs/dlg_update.h"

#include <gtest/gtest.h>

#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/test_desktop.h"

namespace {

namespace ui = platform::ui;

TEST(CDlgUpdateTest, ShowsTheNotesAndAnswersTheButton) {
  // Only "\r" pairs change: the "\n" pair and the final backslash stay.
  EXPECT_EQ(UpdateRemarkText("1. 修复\\r2. 新增\\n\\"), "1. 修复\r\n2. 新增\\n\\");
  platform::win::testing::TestDesktop desktop;
  ui::ScriptedUser user;
  ui::ScopedUser installed(&user);
  for (int button : {ui::IDOK, ui::IDCANCEL}) {
    SCOPED_TRACE(button);
    std::string shownNotes;
    user.on_dialog(IDD_UPDATE, [&](const ui::DialogShown& shown) {
      shownNotes = ui::Dialog::from_hwnd(shown.hwnd)->item_text(IDC_UPDATE_NOTES);
      ui::click_item(shown.hwnd, button);
    });
    CDlgUpdate dlg;
    dlg.m_strRemark = UpdateRemarkText("新版本\\r更快");
    EXPECT_EQ(dlg.do_modal(), button);
    EXPECT_EQ(shownNotes, "新版本\r\n更快");
  }
}

}  // namespace
