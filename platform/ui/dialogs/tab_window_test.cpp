#include "platform/ui/dialogs/tab_window.h"

#include <gtest/gtest.h>

#include "platform/ui/dialogs/dialog.h"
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

}  // namespace
}  // namespace platform::ui
