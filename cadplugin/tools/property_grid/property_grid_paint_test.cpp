// The grid with an item of every kind, painted: a PNG to look at and pixel checks of its
// geometry (ATELION_UI_PNG_DIR=/tmp/png writes the picture there too).
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "cadplugin/tools/property_grid/property_grid.h"
#include "cadplugin/tools/property_grid/property_grid_test_support.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/paint/frame_controls.h"
#include "platform/ui/paint/system_colours.h"
#include "platform/ui/windows/render.h"
#include "platform/win/test_desktop.h"

namespace {

namespace ui = platform::ui;
namespace win = platform::win;
using property_grid::testing::NoticeLog;

// A custom value: a bar as long as its share of the cell.
class ShareBar : public CPropertyGridCustomItem {
 public:
  int GetEditMode() override { return EditCustom; }
  void DrawValue(ui::Canvas& canvas, const ui::Rect& r, bool) override {
    canvas.fill_rect(ui::Rect{r.left + 4, r.top + 4, r.left + 4 + r.width() / 3, r.bottom - 4},
                     ui::rgb(0, 128, 0));
  }
  void OnAdded() override { ++added; }
  int added = 0;
};

ui::Colour darkest(const ui::Image& image, const ui::Rect& r) {
  ui::Colour best = ui::rgb(255, 255, 255);
  unsigned best_sum = 3 * 255;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      ui::Colour c = image.pixel(x, y);
      unsigned sum = ui::red_of(c) + ui::green_of(c) + ui::blue_of(c);
      if (sum < best_sum)
        best = c, best_sum = sum;
    }
  return best;
}

TEST(PropertyGridPaintTest, EveryKindAsDrawn) {
  win::testing::TestDesktop desktop;
  ui::DialogTemplate page;
  page.caption = "打印设置";
  page.style = win::WS_POPUP | win::WS_CAPTION;
  page.rect = ui::DluRect{0, 0, 230, 260};
  NoticeLog owner(page);
  ASSERT_TRUE(owner.create_modeless().ok());
  owner.show(true);
  CPropertyGrid grid;
  ASSERT_TRUE(grid.Create(win::WS_VISIBLE, ui::Rect{0, 0, 340, 420}, owner.hwnd(), 77).ok());
  ShareBar bar;
  int general = grid.AddSection("常规");
  int name = grid.AddStringItem(general, "名称", "A1 建筑平面图");
  grid.AddTextItem(general, "说明", "第一行\r\n第二行");
  grid.AddItem(general, KindInteger, "份数", 2);
  grid.AddDoubleItem(general, "比例", 12.3456789);
  int paper = grid.AddComboItem(general, "纸张", {"A3", "A4"}, 0);
  grid.AddBoolItem(general, "居中", true);
  grid.AddItem(general, KindDate, "日期", COleDateTime::FromParts(2024, 5, 6));
  grid.AddItem(general, KindDateTime, "时间", COleDateTime::FromParts(2024, 5, 6, 13, 5, 0));
  int file = grid.AddItem(general, KindFile, "文件",
                          std::string("C:\\Users\\designer\\Documents\\projects\\tower\\plan.dwg"));
  grid.AddItem(general, KindFolder, "目录", std::string("D:\\out"));
  int colour = grid.AddItem(general, KindColor, "颜色", ui::rgb(255, 0, 0));
  grid.AddItem(general, KindFont, "字体", PropertyFont{"宋体", -16, 400, false});
  int check = grid.AddItem(general, KindCheck, "打印", true);
  int off_check = grid.AddItem(general, KindCheck, "隐藏", true, false);
  int style = grid.AddListItem(general, "样式表", {"acad.ctb", "monochrome.ctb"}, 1);
  grid.AddItem(general, KindCustom, "进度", &bar);
  int disabled = grid.AddStringItem(general, "设备", "DWG To PDF.pc3", false);
  int closed = grid.AddSection("高级", true);
  grid.AddStringItem(closed, "隐藏项", "x");
  EXPECT_EQ(bar.added, 1);

  // The list item selected: its arrow and "..." buttons show.
  ui::render_window(grid.hwnd());
  const ui::Rect style_value = grid.FindItem(style)->nameRect;
  ui::click_at(grid.hwnd(), ui::Point{30, style_value.top + 3});
  ASSERT_EQ(grid.selected_item(), style);
  ui::Image image = ui::render_window(grid.hwnd());
  ASSERT_TRUE(image.save_png(desktop.folder() / "property_grid.png").ok());
  if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
    // Only a copy for whoever asked for the pictures: no check reads it.
    (void)image.save_png(std::filesystem::path(keep) / "property_grid.png");

  const int H = grid.row_height();
  const int W = 340;
  const ui::Colour title = ui::get_sys_color(ui::COLOR_WINDOWTEXT);
  const ui::Colour shade = ui::get_sys_color(ui::COLOR_BTNFACE);
  // Expand boxes: a minus for the open section, a plus for the closed one.
  const ui::Rect open_box = grid.FindSection(general)->boxRect;
  const ui::Rect closed_box = grid.FindSection(closed)->boxRect;
  EXPECT_EQ(open_box, (ui::Rect{2, 4, 11, 13}));
  EXPECT_EQ(image.pixel(open_box.left, open_box.top + 4), title);
  EXPECT_EQ(image.pixel(6, open_box.top + 4), title);    // the stroke
  EXPECT_EQ(image.pixel(6, open_box.top + 3), shade);    // no upright
  EXPECT_EQ(image.pixel(6, closed_box.top + 3), title);  // the plus's upright
  EXPECT_EQ(image.pixel(20, H / 2 - 6), shade);          // the section row is shaded
  // The gutter line through an item row, and the left margin.
  const ui::Rect name_row = grid.FindItem(name)->nameRect;
  EXPECT_EQ(image.pixel(grid.gutter(), name_row.top + 2), shade);
  EXPECT_EQ(image.pixel(5, name_row.top + 2), shade);
  EXPECT_EQ(image.pixel(W / 2 + 40, name_row.bottom), shade);  // the line under the row
  // The selected name is highlighted; its buttons are frame controls at the right.
  const ui::Rect selected_name = grid.FindItem(style)->nameRect;
  EXPECT_EQ(image.pixel(15, selected_name.top + 1), ui::get_sys_color(ui::COLOR_HIGHLIGHT));
  EXPECT_EQ(grid.list_button_rect(), (ui::Rect{W - H, selected_name.top, W, selected_name.bottom}));
  EXPECT_EQ(grid.button_rect(),
            (ui::Rect{W - 2 * H - 2, selected_name.top, W - H - 2, selected_name.bottom}));
  EXPECT_EQ(image.pixel(W - H + 3, selected_name.top + 3), shade);  // the button's face
  // Check boxes: the enabled one's border and tick, the disabled one's grey.
  ui::Rect box = grid.FindItem(check)->valueRect;
  int t = box.top + (box.height() - 14) / 2 + 1;
  EXPECT_EQ(image.pixel(box.left + 4, t + 6), ui::rgb(28, 81, 128));
  EXPECT_EQ(image.pixel(box.left + 4 + 6, t + 7), ui::rgb(33, 161, 33));
  ui::Rect off_box = grid.FindItem(off_check)->valueRect;
  int off_t = off_box.top + (off_box.height() - 14) / 2 + 1;
  EXPECT_EQ(image.pixel(off_box.left + 4, off_t + 6), ui::rgb(202, 200, 187));
  EXPECT_EQ(image.pixel(off_box.left + 5, off_t + 1), ui::rgb(255, 255, 255));
  // The colour swatch: red inside a border in the text colour.
  const ui::Rect colour_row = grid.FindItem(colour)->valueRect;
  EXPECT_EQ(image.pixel(grid.gutter() + 4, colour_row.top + 5), title);
  EXPECT_EQ(image.pixel(grid.gutter() + 8, colour_row.top + 6), ui::rgb(255, 0, 0));
  // A disabled value is drawn in the grey text colour.
  const ui::Rect disabled_value = grid.FindItem(disabled)->valueRect;
  EXPECT_EQ(darkest(image, disabled_value), ui::get_sys_color(ui::COLOR_GRAYTEXT));
  // The long path is shortened in its middle, keeping the file name.
  std::string shown = ui::compact_path(grid.font(), grid.FindItem(file)->text,
                                       grid.FindItem(file)->valueRect.width() - 4);
  EXPECT_NE(shown.find("...\\plan.dwg"), std::string::npos);
  (void)paper;  // the paper row is drawn for the picture, not looked at
}

TEST(PropertyGridPaintTest, ADisabledSelectedItemShowsNoButton) {
  win::testing::TestDesktop desktop;
  NoticeLog owner(ui::DialogTemplate{
      "x", win::WS_POPUP, "Microsoft Sans Serif", 9, ui::DluRect{0, 0, 200, 200}, {}});
  ASSERT_TRUE(owner.create_modeless().ok());
  CPropertyGrid grid;
  ASSERT_TRUE(grid.Create(win::WS_VISIBLE, ui::Rect{0, 0, 300, 200}, owner.hwnd(), 77).ok());
  int s = grid.AddSection("S");
  int combo = grid.AddComboItem(s, "纸张", {"A3", "A4"}, 0, false);
  ui::render_window(grid.hwnd());
  ui::click_at(grid.hwnd(), ui::Point{30, grid.FindItem(combo)->nameRect.top + 3});
  ui::Image image = ui::render_window(grid.hwnd());
  EXPECT_EQ(grid.selected_item(), combo);
  EXPECT_EQ(grid.button_rect(), ui::Rect{});
  EXPECT_EQ(image.pixel(300 - 4, grid.FindItem(combo)->valueRect.top + 4),
            ui::get_sys_color(ui::COLOR_WINDOW));
  EXPECT_EQ(image.pixel(15, grid.FindItem(combo)->nameRect.top + 1),
            ui::get_sys_color(ui::COLOR_HIGHLIGHT));
}

}  // namespace
