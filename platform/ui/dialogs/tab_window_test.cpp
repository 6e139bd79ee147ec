#include "platform/ui/dialogs/tab_window.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/paint/system_colours.h"
#include "platform/ui/windows/render.h"
#include "platform/win/test_desktop.h"

namespace platform::ui {
namespace {

// A parent that records the tab messages and may keep the old tab.
class TabParent : public Dialog {
 public:
  TabParent() : Dialog(Template()) {}
  static DialogTemplate Template() {
    DialogTemplate dialog;
    dialog.caption = "标签";
    dialog.rect = DluRect{0, 0, 200, 120};
    return dialog;
  }
  std::vector<std::pair<std::string, int>> heard;
  bool keep = false;

 protected:
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override {
    for (const char* name : {kMsgOnChangingActiveTab, kMsgOnChangeActiveTab, kMsgOnMoveTab}) {
      if (message == tab_message(name)) {
        heard.emplace_back(name, static_cast<int>(wparam));
        return message == tab_message(kMsgOnChangingActiveTab) && keep ? 1 : 0;
      }
    }
    return Dialog::window_proc(message, wparam, lparam);
  }
};

TEST(TabWindowTest, TabsShowTheirPagesAndTellTheParent) {
  win::testing::TestDesktop desktop;
  TabParent parent;
  ASSERT_TRUE(parent.create_modeless().ok());
  Control pages[3];
  TabWindow tabs;
  ASSERT_TRUE(
      tabs.Create(win::WS_CHILD | win::WS_VISIBLE, Rect{0, 0, 300, 200}, parent.hwnd(), 7).ok());
  const char* labels[] = {"图纸列表", "非标准图层", "非标准字体"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(pages[i]
                    .create_control("Static", "", win::WS_CHILD | win::WS_VISIBLE,
                                    Rect{0, 30, 300, 200}, tabs.hwnd(), 100 + i)
                    .ok());
    tabs.AddTab(&pages[i], labels[i]);
  }
  EXPECT_EQ(tabs.GetActiveTab(), 0);
  EXPECT_TRUE(pages[0].visible());
  EXPECT_FALSE(pages[1].visible());

  // A click on the second tab.
  const Rect second = tabs.TabRect(1);
  tabs.send(WM_LBUTTONDOWN, 0, make_point_lparam(second.left + 2, second.top + 5));
  EXPECT_EQ(tabs.GetActiveTab(), 1);
  EXPECT_TRUE(pages[1].visible());
  EXPECT_FALSE(pages[0].visible());
  EXPECT_FALSE(tabs.SetActiveTab(1));  // already active
  EXPECT_FALSE(tabs.SetActiveTab(3));
  parent.keep = true;
  EXPECT_FALSE(tabs.SetActiveTab(2));
  EXPECT_EQ(tabs.GetActiveTab(), 1);
  parent.keep = false;
  EXPECT_TRUE(tabs.MoveTab(2, 0));
  EXPECT_EQ(tabs.GetTabLabel(0), "非标准字体");
  EXPECT_EQ(tabs.GetActiveTab(), 2);  // still the second page
  const std::vector<std::pair<std::string, int>> expected = {{kMsgOnChangingActiveTab, 1},
                                                             {kMsgOnChangeActiveTab, 1},
                                                             {kMsgOnChangingActiveTab, 2},
                                                             {kMsgOnMoveTab, 0}};
  EXPECT_EQ(parent.heard, expected);
  EXPECT_NE(tab_message(kMsgOnMoveTab), tab_message(kMsgOnChangeActiveTab));
  EXPECT_EQ(tab_message("bcgm_on_move_tab"), tab_message(kMsgOnMoveTab));
}

// Tabs wider than the window: arrow buttons at the strip's right end scroll them by one
// tab, no further than the last tab needs; a tab made active scrolls into view whole; a
// click on a button chooses no tab.
TEST(TabWindowTest, TabsWiderThanTheWindowScrollWithTheArrowButtons) {
  win::testing::TestDesktop desktop;
  TabParent parent;
  ASSERT_TRUE(parent.create_modeless().ok());
  TabWindow tabs;
  ASSERT_TRUE(
      tabs.Create(win::WS_CHILD | win::WS_VISIBLE, Rect{0, 0, 200, 120}, parent.hwnd(), 7).ok());
  tabs.AddTab(nullptr, "总图");
  EXPECT_EQ(tabs.ScrollRightButton(), Rect{});  // one tab fits: no buttons
  for (const char* label : {"建筑专业", "结构专业", "给排水专业", "暖通专业", "电气专业"})
    tabs.AddTab(nullptr, label);
  const Rect left = tabs.ScrollLeftButton();
  const Rect right = tabs.ScrollRightButton();
  ASSERT_NE(right, Rect{});
  EXPECT_EQ(right.right, 200);
  EXPECT_EQ(left.right, right.left);
  EXPECT_EQ(tabs.FirstShownTab(), 0);
  EXPECT_EQ(tabs.TabRect(5), Rect{});  // far past the buttons
  for (int i = 0; i < 6; ++i)
    EXPECT_LE(tabs.TabRect(i).right, left.left) << i;
  auto press = [&](const Rect& r) {
    tabs.send(WM_LBUTTONDOWN, 0, make_point_lparam((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  };
  press(left);  // nothing before the first tab
  EXPECT_EQ(tabs.FirstShownTab(), 0);
  press(right);
  EXPECT_EQ(tabs.FirstShownTab(), 1);
  EXPECT_EQ(tabs.TabRect(0), Rect{});
  EXPECT_EQ(tabs.TabRect(1).left, 0);
  for (int i = 0; i < 10; ++i)
    press(right);
  const int last = tabs.FirstShownTab();
  EXPECT_LT(last, 5);
  EXPECT_GT(tabs.TabRect(5).width(), 0);  // the last tab is shown now
  EXPECT_EQ(tabs.GetActiveTab(), 0);      // buttons choose no tab
  press(left);
  EXPECT_EQ(tabs.FirstShownTab(), last - 1);

  // Choosing the first tab again brings it back.
  ASSERT_TRUE(tabs.SetActiveTab(5));
  ASSERT_TRUE(tabs.SetActiveTab(0));
  EXPECT_EQ(tabs.FirstShownTab(), 0);
  // And the last one scrolls in, whole, before the buttons.
  ASSERT_TRUE(tabs.SetActiveTab(5));
  const Rect shown = tabs.TabRect(5);
  EXPECT_GT(shown.width(), 0);
  EXPECT_LE(shown.right, left.left);
  press(shown);
  EXPECT_EQ(tabs.GetActiveTab(), 5);

  // The buttons are drawn: dark arrows on the faces, the right one grey at the end.
  const Image picture = render_window(tabs.hwnd());
  auto inked = [&](const Rect& r, Colour ink) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        n += picture.pixel(x, y) == ink ? 1 : 0;
    return n;
  };
  EXPECT_GT(inked(left, get_sys_color(COLOR_BTNTEXT)), 3);
  EXPECT_GT(inked(right, get_sys_color(COLOR_GRAYTEXT)), 3);
  if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
    // A copy for people to look at; the ink counted above is what the test checks.
    (void)picture.save_png(std::string(keep) + "/tab_window_scrolled.png");
}

}  // namespace
}  // namespace platform::ui
