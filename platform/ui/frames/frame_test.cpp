/*
 * Tests the frame with its status bar, alert pop-up, menus and colours on a test desktop with a
 * virtual clock. Clicks and posted messages end in the frame's command handlers, which append
 * their ids to one list that the tests compare. Time moves only when a test advances the clock,
 * and timers and posted commands take effect when pump() dispatches them.
 */
#include "platform/ui/frames/frame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/dialogs/input.h"
#include "platform/ui/frames/desktop_alert.h"
#include "platform/ui/paint/visual_manager.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/win/clock.h"
#include "platform/win/test_desktop.h"

namespace platform::ui {
namespace {

using ::testing::ElementsAre;

// Dispatches what is waiting and returns when the queue is empty; it does not wait for later
// messages.
void pump() {
  win::Msg msg;
  while (win::peek_message(&msg, win::PM_REMOVE))
    win::dispatch_message(msg);
}

// A nine-frame strip of 20 x 20 frames, each a different colour, on the mask colour.
Image animation_strip() {
  // 180 / 20 gives nine frames. Only the middle 10 x 10 pixels of each are coloured, so a corner
  // such as (0, 0) keeps the mask colour and must turn transparent.
  Image strip(180, 20, rgb(229, 20, 0));
  for (int f = 0; f < 9; ++f)
    for (int y = 5; y < 15; ++y)
      for (int x = 5; x < 15; ++x)
        strip.set_pixel(f * 20 + x, y, rgb(f * 25, 100, 200));
  return strip;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Switched on before any window exists, so that every timer of the test runs on the virtual
    // clock. TearDown switches back for the tests that follow.
    win::use_virtual_clock();
    ASSERT_TRUE(frame_.create_frame(FrameParams{"AtelionMainFrame", "Nubira"}).ok());
    frame_.set_command_handler(32881, [this] { commands_.push_back(32881); });
    frame_.set_command_handler(32880, [this] { commands_.push_back(32880); });
  }
  void TearDown() override { win::use_real_clock(); }
  // Declared before the frame, so the desktop is there first and is destroyed after the frame's
  // window.
  win::testing::TestDesktop desktop_;
  Frame frame_;
  std::vector<int> commands_;
};

TEST_F(FrameTest, PanesClickAnimateAndAbsentIdsAreNull) {
  auto& bar = frame_.status_bar();
  bar.add_picture_pane(32877, Image(128, 16, rgb(255, 0, 255)), rgb(255, 0, 255));
  bar.add_animation_pane(32881, "同步", "待同步文件列表", animation_strip(), 20, rgb(229, 20, 0),
                         500, 32881);
  bar.add_text_pane(32885, "", "尚未登录");
  bar.add_text_pane(32880, "设置", "", 32880);
  EXPECT_EQ(bar.find_pane(32886), nullptr);
  EXPECT_FALSE(bar.set_pane_text(32886, "在线人数(3)"));
  EXPECT_EQ(win::find_window(std::string_view("AtelionMainFrame"), std::nullopt), frame_.hwnd());

  Rect sync = bar.pane_rect(32881);
  click_at(bar.hwnd(), Point{sync.left + 2, 5});
  Rect user = bar.pane_rect(32885);
  click_at(bar.hwnd(), Point{user.left + 2, 5});  // no command
  Rect options = bar.pane_rect(32880);
  click_at(bar.hwnd(), Point{options.left + 2, 5});
  EXPECT_THAT(commands_, ElementsAre(32881, 32880));

  ASSERT_EQ(bar.find_pane(32881)->frames.size(), 9u);
  EXPECT_EQ(bar.find_pane(32881)->frames[0].alpha(0, 0), 0);  // the mask colour is clear
  EXPECT_TRUE(bar.start_animation(32881));
  // Each period is pumped by itself, so each timer message moves the animation by one frame: 0, 1,
  // 2, 3.
  for (int step = 0; step < 3; ++step) {
    win::advance_virtual_clock(500);
    pump();
  }
  EXPECT_EQ(bar.find_pane(32881)->current_frame, 3);
  bar.stop_animation(32881);
  // Stopping returns to frame 0, and a further period must not move it.
  win::advance_virtual_clock(500);
  pump();
  EXPECT_EQ(bar.find_pane(32881)->current_frame, 0);
}

TEST_F(FrameTest, DesktopAlertLinkPostsItsCommandAndClosesByItself) {
  DesktopAlert alert;
  DesktopAlertParams params;
  params.owner = frame_.hwnd();
  params.text = "当前文件已经被修改，请注意保存！";
  params.link_text = "点击开始同步";
  params.link_command = 32881;
  params.auto_close_ms = 5000;
  params.animation = AlertAnimation::kSlide;
  ASSERT_TRUE(alert.show_alert(params).ok());
  Rect link = alert.link_rect();
  click_at(alert.hwnd(), Point{link.left + 1, link.top + 1});
  // The click only posts the command; the frame's handler runs here.
  pump();
  EXPECT_THAT(commands_, ElementsAre(32881));
  EXPECT_FALSE(alert.is_open());

  DesktopAlert second;
  ASSERT_TRUE(second.show_alert(params).ok());
  // 4990 ms is just short of the 5000 set, and 20 more make 5010, just past it.
  win::advance_virtual_clock(4990);
  pump();
  EXPECT_TRUE(second.is_open());
  win::advance_virtual_clock(20);
  pump();
  EXPECT_FALSE(second.is_open());
  EXPECT_EQ(win::find_window(std::string_view(kDesktopAlertClass), std::nullopt), kNoWindow);
}

TEST(MenuTest, ItemsAreRemovedByCommandAnywhereAndKeepTheirPictures) {
  Menu sub;
  sub.append(21, "内").append(22, "外");
  Menu menu;
  menu.append(1, "一").append_separator().append_popup("子菜单", std::move(sub));
  // Item 22 lies in the sub-menu, so finding, changing and removing by command must all search
  // below the top level.
  EXPECT_TRUE(menu.set_item_bitmap(22, 39338));
  EXPECT_EQ(menu.find(22)->bitmap_id, 39338);
  EXPECT_TRUE(menu.remove(21));
  EXPECT_EQ(menu.find(21), nullptr);
  EXPECT_NE(menu.find(22), nullptr);
  EXPECT_TRUE(menu.remove(1));
  EXPECT_FALSE(menu.remove(1));
  EXPECT_FALSE(menu.set_item_bitmap(99, 1));
  EXPECT_EQ(menu.items().size(), 2u);  // the separator and the sub-menu stay
}

TEST_F(FrameTest, PopupMenuGoesToTheUserAndMenuCommandsToTheFrame) {
  ScriptedUser user;
  ScopedUser installed(&user);
  user.answer_menu("刷新");
  Menu menu;
  menu.append(100, "后退")
      .append(101, "前进")
      .append(103, "刷新")
      .append_separator()
      .append(104, "停止");
  menu.enable(101, false);
  frame_.set_command_handler(103, [this] { commands_.push_back(103); });
  // With TPM_RETURNCMD the chosen id is the result and the frame gets no command. Without the flag
  // the result is 1 for success and the id goes to the frame as a message, so after both calls the
  // list holds 103 just once.
  EXPECT_EQ(track_popup_menu(menu, TPM_RETURNCMD, Point{}, frame_.hwnd()), 103);
  EXPECT_EQ(track_popup_menu(menu, 0, Point{}, frame_.hwnd()), 1);
  pump();
  EXPECT_THAT(commands_, ElementsAre(103));
  EXPECT_EQ(user.transcript()[0].text, "后退|刷新|停止");  // disabled and separators left out
  EXPECT_FALSE(choose_menu_item(menu, 101, frame_.hwnd()));
}

TEST_F(FrameTest, CustomColoursPaintTheFrameAndCountARedraw) {
  auto& bar = frame_.status_bar();
  bar.add_text_pane(32885, "", "当前登录用户：张三<zhangsan>");
  // The visual manager is shared by the process and may have counted redraws before, so only the
  // difference is compared. The three calls below add two.
  int before = visual_manager().redraw_count();
  visual_manager().set_skin(Skin::kWhite);
  Colour text = rgb(255, 255, 255);
  visual_manager().set_custom_colours(
      CustomColours{rgb(81, 81, 81), rgb(0, 120, 215), text, darker(text, 10)});
  visual_manager().redraw_all();
  EXPECT_EQ(visual_manager().redraw_count(), before + 2);
  // Ten percent darker: 255 * 90 / 100 = 229.5, cut to 229.
  EXPECT_EQ(darker(text, 10), rgb(229, 229, 229));
  Image picture = render_window(frame_.hwnd());
  EXPECT_EQ(picture.pixel(2, 2), rgb(81, 81, 81));  // the caption in the frame colour
  EXPECT_EQ(picture.pixel(2, picture.height() - 2), rgb(0, 120, 215));  // the status bar
  // Dropping the custom colours brings the skin's own palette back and leaves none behind for
  // later tests.
  visual_manager().set_custom_colours(std::nullopt);
  EXPECT_EQ(render_window(frame_.hwnd()).pixel(2, 2), skin_palette(Skin::kWhite).frame);
}

}  // namespace
}  // namespace platform::ui
