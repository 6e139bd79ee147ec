// A change of the kit's look keeps the page's saved colours on the main window.
#include <gtest/gtest.h>

#include "client/app/atelion_app.h"
#include "client/mainframe/client_window.h"
#include "platform/ui/paint/look_colours.h"
#include "platform/ui/paint/looks.h"
#include "platform/ui/paint/visual_manager.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"

namespace {

namespace ui = platform::ui;
namespace win = platform::win;

TEST(MainFrameLooksTest, TheSavedColoursStayOnTheFrameAfterAChangeOfLook) {
  win::testing::TestDesktop desktop;
  ui::ScriptedUser user;
  ui::ScopedUser installed(&user);
  CAtelionApp app;
  auto window = CreateClientWindow(app);
  ASSERT_TRUE(window.ok()) << window.error().message;
  const win::Hwnd frame = window.value()->frame->hwnd();
  EXPECT_EQ(ui::current_look(), ui::kLookWhite);

  // No saved colours: the look's own, untinted, with the kit's grey accent scheme.
  ui::set_look_tint(ui::rgb(200, 0, 0));
  win::send_message(frame, win::WM_COMMAND, ui::kLookDarkGray, 0);
  EXPECT_EQ(ui::visual_manager().skin(), ui::Skin::kDarkGrey);
  EXPECT_FALSE(ui::visual_manager().custom_colours().has_value());
  EXPECT_FALSE(ui::look_tint().has_value());
  EXPECT_EQ(ui::accent_scheme(), 8);
  EXPECT_EQ(ui::visual_manager().colours().accent, ui::rgb(81, 81, 81));
  EXPECT_EQ(ui::visual_manager().colours().frame, ui::skin_palette(ui::Skin::kDarkGrey).frame);

  app.m_bThemeColorsSet = 1;
  app.m_clrTitle = ui::rgb(10, 20, 30);
  app.m_clrStatus = ui::rgb(40, 50, 60);
  app.m_clrText = ui::rgb(200, 200, 200);
  for (int look : {ui::kLookColorful, ui::kLookWhite}) {
    SCOPED_TRACE(look);
    win::send_message(frame, win::WM_COMMAND, look, 0);
    EXPECT_EQ(ui::current_look(), look);
    auto colours = ui::visual_manager().custom_colours();
    ASSERT_TRUE(colours.has_value());
    EXPECT_EQ(colours->frame, ui::rgb(10, 20, 30));
    EXPECT_EQ(colours->accent, ui::rgb(40, 50, 60));
    EXPECT_EQ(colours->text, ui::rgb(200, 200, 200));
  }
  EXPECT_EQ(ui::visual_manager().skin(), ui::Skin::kWhite);
  // A command that is no look changes nothing.
  EXPECT_FALSE(ui::select_look(32850));
  EXPECT_EQ(ui::current_look(), ui::kLookWhite);
  (void)ui::set_accent_scheme(0);  // the kit's start, for the tests after this one
}

}  // namespace
