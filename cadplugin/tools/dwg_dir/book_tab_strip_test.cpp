// The book tabs when there are more books than the strip is wide: the kit's scroll buttons
// bring the others in, and a book chosen with the arrow keys scrolls into view.
#include "cadplugin/tools/dwg_dir/book_tab_strip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/windows/render.h"
#include "platform/win/test_desktop.h"

namespace {

namespace ui = platform::ui;
namespace win = platform::win;

// A parent that counts the strip's change notices.
class StripParent : public ui::Dialog {
 public:
  StripParent() : Dialog(Template()) {}
  static ui::DialogTemplate Template() {
    ui::DialogTemplate dialog;
    dialog.caption = "分册";
    dialog.rect = ui::DluRect{0, 0, 200, 60};
    return dialog;
  }
  int changes = 0;

 protected:
  ui::LResult window_proc(ui::Uint message, ui::WParam wparam, ui::LParam lparam) override {
    if (message == ui::WM_NOTIFY)
      ++changes;
    return Dialog::window_proc(message, wparam, lparam);
  }
};

TEST(BookTabStripTest, MoreBooksThanTheStripHoldsScrollInByTheButtonsAndTheKeys) {
  win::testing::TestDesktop desktop;
  StripParent parent;
  ASSERT_TRUE(parent.create_modeless().ok());
  CBookTabStrip strip;
  ASSERT_TRUE(strip.Create(ui::Rect{0, 0, 240, 23}, parent.hwnd(), 192).ok());
  strip.AddTab("图纸目录");
  EXPECT_EQ(strip.scroll_right_button(), ui::Rect{});
  for (int i = 1; i < 12; ++i)
    strip.AddTab("分册" + std::to_string(i));
  const ui::Rect left = strip.scroll_left_button();
  const ui::Rect right = strip.scroll_right_button();
  ASSERT_NE(right, ui::Rect{});
  EXPECT_EQ(right.right, 240);
  EXPECT_EQ(strip.tab_rect(11), ui::Rect{});  // beyond the buttons

  ui::click_at(strip.hwnd(), ui::Point{(right.left + right.right) / 2, 10});
  EXPECT_EQ(strip.first_shown_tab(), 1);
  EXPECT_EQ(strip.tab_rect(0), ui::Rect{});
  EXPECT_EQ(strip.tab_rect(1).left, 2);
  EXPECT_EQ(strip.active_tab(), 0);  // a button chooses no book
  EXPECT_EQ(parent.changes, 0);
  ui::click_at(strip.hwnd(), ui::Point{(left.left + left.right) / 2, 10});
  EXPECT_EQ(strip.first_shown_tab(), 0);

  // Right, key after key, to the last book: each one chosen is shown whole.
  for (int i = 1; i < 12; ++i) {
    ui::press_key(strip.hwnd(), ui::VK_RIGHT);
    ASSERT_EQ(strip.active_tab(), i);
    const ui::Rect shown = strip.tab_rect(i);
    EXPECT_GT(shown.width(), 0) << i;
    EXPECT_LE(shown.right, left.left) << i;
  }
  EXPECT_EQ(parent.changes, 11);
  EXPECT_GT(strip.first_shown_tab(), 0);
  // A click on a shown tab still chooses it.
  const int first = strip.first_shown_tab();
  ui::click_at(strip.hwnd(), ui::Point{strip.tab_rect(first).left + 3, 10});
  EXPECT_EQ(strip.active_tab(), first);
  if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
    // Only a copy for whoever asked for the pictures: no check reads it.
    (void)ui::save_window_png(strip.hwnd(), std::filesystem::path(keep) / "book_tabs_scrolled.png");
}

}  // namespace
