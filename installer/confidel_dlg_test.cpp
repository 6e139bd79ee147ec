#include "installer/confidel_dlg.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace {

namespace ui = platform::ui;
namespace win = platform::win;

TEST(CConfidelDlgTest, EitherButtonClosesIt) {
  win::testing::TestDesktop desktop;
  ui::ScriptedUser user;
  ui::ScopedUser installed(&user);
  for (int button : {ui::IDOK, ui::IDCANCEL}) {
    SCOPED_TRACE(button);
    std::string caption;
    user.on_dialog(IDD_CONFIDEL_DIALOG, [&](const ui::DialogShown& shown) {
      caption = win::get_window_text(shown.hwnd);
      if (const char* folder = std::getenv("ATELION_UI_PNG_DIR"))
        // A copy for people to look at; the test checks the caption and the answer.
        (void)ui::render_window(shown.hwnd).save_png(std::string(folder) + "/confidel_dialog.png");
      // The click ends do_modal below with this button's number, so the caption has to be read
      // before it.
      ui::click_item(shown.hwnd, button);
    });
    CConfidelDlg dlg;
    EXPECT_EQ(dlg.do_modal(), button);
    EXPECT_EQ(caption, "软件设置");
    EXPECT_FALSE(dlg.icon().empty());
  }
}

TEST(CConfidelDlgTest, WithNobodyToAnswerItTakesItsDefaultButton) {
  win::testing::TestDesktop desktop;
  ui::DefaultUser nobody;
  ui::ScopedUser installed(&nobody);
  CConfidelDlg dlg;
  EXPECT_EQ(dlg.do_modal(), ui::IDOK);
}

TEST(CConfidelDlgTest, AMinimisedWindowShowsItsIconCentred) {
  win::testing::TestDesktop desktop;
  ui::ScriptedUser user;
  ui::ScopedUser installed(&user);
  ui::Colour centre{};
  ui::Colour corner{};
  user.on_dialog(IDD_CONFIDEL_DIALOG, [&](const ui::DialogShown& shown) {
    win::show_window(shown.hwnd, win::SW_MINIMIZE);
    const ui::Image picture = ui::render_window(shown.hwnd);
    const ui::Rect client = ui::Dialog::from_hwnd(shown.hwnd)->client_rect();
    const int offset = picture.height() - client.height();  // the caption above the client
    // The sample sits six pixels above the client area's centre and has to land on the icon's own
    // colour.
    centre = picture.pixel(picture.width() / 2, offset + client.height() / 2 - 6);
    // Two pixels in from the bottom left, outside a centred icon; an icon stretched over the whole
    // window would colour this point too.
    corner = picture.pixel(2, picture.height() - 2);
    ui::click_item(shown.hwnd, ui::IDCANCEL);
  });
  CConfidelDlg dlg;
  dlg.do_modal();
  EXPECT_EQ(centre, ui::rgb(32, 96, 176));
  EXPECT_NE(corner, ui::rgb(32, 96, 176));
}

}  // namespace
