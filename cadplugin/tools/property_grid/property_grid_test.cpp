/*
 * Runs a real CPropertyGrid window under a NoticeLog dialog and checks its ids, stored values,
 * display texts, scroll bar and paper size lists. SetUp creates the owner first and then the grid
 * as its child; each test then fills the grid through the Add calls and reads it back through
 * getters, FindItem or ValueText. GoogleTest builds a new fixture per test, so each one starts
 * with an empty grid and an empty log. Two tests end by checking that the log is still empty,
 * since changes made by code must not be reported as user changes.
 */
#include "cadplugin/tools/property_grid/property_grid.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "cadplugin/tools/property_grid/property_grid_test_support.h"
#include "platform/cad/plot/plot_validator.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/paint/control_codes.h"
#include "platform/ui/paint/system_colours.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/mouse_capture.h"
#include "platform/ui/windows/render.h"
#include "platform/win/test_desktop.h"

namespace {

namespace ui = platform::ui;
namespace win = platform::win;
using property_grid::testing::Notice;
using property_grid::testing::NoticeLog;

constexpr int kGridWidth = 320;
constexpr int kGridHeight = 240;

// The only button has the id IDOK, so a grid under this owner finds a caption for okText and has
// to use its own default for cancelText.
ui::DialogTemplate owner_template() {
  ui::DialogTemplate dialog;
  dialog.caption = "属性";
  dialog.style = win::WS_POPUP | win::WS_CAPTION;
  dialog.rect = ui::DluRect{0, 0, 240, 200};
  dialog.controls.push_back(ui::ControlTemplate{
      "Button", "好的", ui::IDOK, win::WS_CHILD | win::WS_VISIBLE, ui::DluRect{180, 180, 50, 14}});
  return dialog;
}

class PropertyGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner_.create_modeless().ok());
    owner_.show(true);
    ASSERT_TRUE(
        grid_.Create(win::WS_VISIBLE, ui::Rect{0, 0, kGridWidth, kGridHeight}, owner_.hwnd(), 77)
            .ok());
    // Reached only when both windows exist, because a failed ASSERT leaves SetUp early. NoticeLog
    // reads the selection and the changed texts through this pointer and skips both while it is
    // null.
    owner_.grid = &grid_;
  }
  // Lays the grid out as a paint would and answers what it shows.
  ui::Image Paint() { return ui::render_window(grid_.hwnd()); }
  // The id must belong to an existing item. Paint comes first because the rectangle is read from
  // the item's last layout.
  ui::Point ValuePoint(int id) {
    Paint();
    const ui::Rect& r = grid_.FindItem(id)->valueRect;
    return ui::Point{r.left + 20, r.top + r.height() / 2};
  }
  ui::Point NamePoint(int id) {
    Paint();
    const ui::Rect& r = grid_.FindItem(id)->nameRect;
    return ui::Point{r.left + 30, r.top + r.height() / 2};
  }
  void Click(ui::Point p) { ui::click_at(grid_.hwnd(), p); }
  std::vector<Notice> Changed(std::vector<int> ids) {
    std::vector<Notice> out;
    for (int id : ids)
      out.push_back(Notice{WM_GRID_ITEM_CHANGED, id});
    return out;
  }

  // Members are built in this order and destroyed in reverse: the grid goes before its owner, and
  // both windows go before the desktop.
  win::testing::TestDesktop desktop_;
  NoticeLog owner_{owner_template()};
  CPropertyGrid grid_;
};

TEST_F(PropertyGridTest, SetUpTakesTheParentsFontAndButtonCaptions) {
  // The gutter starts in the middle of the grid: 320 / 2 = 160.
  EXPECT_EQ(grid_.gutter(), kGridWidth / 2);
  EXPECT_EQ(grid_.font(), owner_.font());
  EXPECT_EQ(grid_.row_height(), ui::measure_text(owner_.font(), "Gg").cy + 4);
  EXPECT_EQ(grid_.okText, "好的");
  EXPECT_EQ(grid_.cancelText, "取消");  // the owner has no control 2
  EXPECT_TRUE(grid_.style() & ui::WS_CLIPCHILDREN);

  // Without a parent's font: Tahoma at 8.5 points.
  // A plain window answers no font and has no buttons.
  win::CreateParams params;
  params.class_name = "Plain";
  params.style = win::WS_POPUP;
  params.rect = ui::Rect{0, 0, 200, 200};
  ui::Window frame;
  ASSERT_TRUE(frame.create(params).ok());
  CPropertyGrid fallback;
  ASSERT_TRUE(fallback.Create(0, ui::Rect{0, 0, 100, 100}, frame.hwnd(), 5).ok());
  EXPECT_EQ(fallback.font().face, "Tahoma");
  // The default differs from the owner's "好的", so the check on grid_ above can pass only if the
  // caption was really copied from the button.
  EXPECT_EQ(fallback.okText, "确定");
}

TEST_F(PropertyGridTest, IdsNamesAndRefusals) {
  int a = grid_.AddSection("A");
  int b = grid_.AddSection("B");
  // The last argument is the id of the section to insert before. Ids follow the order of the
  // calls, not the position: this one gets 2 but stands between A (0) and B (1). An unknown id
  // such as 99 appends the section.
  int front = grid_.AddSection("前", false, b);
  int unknown_before = grid_.AddSection("尾", false, 99);
  EXPECT_EQ((std::vector{a, b, front, unknown_before}), (std::vector{0, 1, 2, 3}));
  std::vector<std::string> titles;
  for (const auto& s : grid_.sections())
    titles.push_back(s.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"A", "前", "B", "尾"}));

  // Item ids come from one counter for the whole grid, and a refused add uses none up: after 0 and
  // the refusal, the next item gets 1, and the first item of section B gets 2.
  EXPECT_EQ(grid_.AddStringItem(a, "名称", "x"), 0);
  EXPECT_EQ(grid_.AddStringItem(a, "名称", "y"), -1);  // taken in this section
  EXPECT_EQ(grid_.AddStringItem(a, "名稱", "y"), 1);
  EXPECT_EQ(grid_.AddStringItem(b, "名称", "z"), 2);  // the same name in another section
  EXPECT_EQ(grid_.AddStringItem(a, "Name", "p"), 3);
  EXPECT_EQ(grid_.AddStringItem(a, "name", "q"), 4);  // names compare exactly
  EXPECT_EQ(grid_.AddStringItem(42, "x", "x"), -1);
  EXPECT_EQ(grid_.AddItem(a, KindDouble, "wrong type", std::string("1.5")), -1);
  // The cast selects the handler alternative of PropertyValue, so the value has the right type for
  // KindCustom and the refusal is due to the null pointer alone.
  EXPECT_EQ(
      grid_.AddItem(a, KindCustom, "no handler", static_cast<CPropertyGridCustomItem*>(nullptr)),
      -1);

  EXPECT_TRUE(grid_.RemoveSection(a));
  EXPECT_FALSE(grid_.RemoveSection(a));
  EXPECT_EQ(grid_.AddSection("again"), 4);  // never reused
  // Section and item ids count separately: the section just added got 4, while the last item got
  // 4, so this one gets 5.
  EXPECT_EQ(grid_.AddStringItem(b, "新", ""), 5);
  // Removing section A took its items with it, so id 0 no longer finds anything.
  EXPECT_EQ(grid_.FindItem(0), nullptr);
}

TEST_F(PropertyGridTest, GettersAndSettersByKind) {
  int s = grid_.AddSection("S");
  int text = grid_.AddTextItem(s, "说明", "a");
  // The last argument marks the item undefined: the 2.5 is not readable until SetItemDouble stores
  // a value, which also ends the undefined state.
  int number = grid_.AddDoubleItem(s, "比例", 2.5, "", true, true);
  int combo = grid_.AddComboItem(s, "纸张", {"A3", "A4"}, 1);
  int out_of_range = grid_.AddListItem(s, "样式", {"acad.ctb"}, 3);
  int flag = grid_.AddBoolItem(s, "居中", true);
  int check = grid_.AddItem(s, KindCheck, "打印", true);
  std::string got;
  double value = 0;
  bool on = false;
  EXPECT_TRUE(grid_.GetItemText(text, got));
  EXPECT_EQ(got, "a");
  EXPECT_FALSE(grid_.GetItemDouble(number, value));  // undefined
  EXPECT_TRUE(grid_.SetItemDouble(number, 4.25));
  EXPECT_TRUE(grid_.GetItemDouble(number, value));
  EXPECT_EQ(value, 4.25);
  EXPECT_TRUE(grid_.GetItemText(combo, got));
  EXPECT_EQ(got, "A4");
  // Index 3 in a list of one option selects nothing, so there is no text to return. The add itself
  // is accepted.
  EXPECT_FALSE(grid_.GetItemText(out_of_range, got));
  // A bool has a display text ("是" or "否"), but GetItemText does not hand it out; only GetItemBool
  // reads the item.
  EXPECT_FALSE(grid_.GetItemText(flag, got));
  EXPECT_TRUE(grid_.GetItemBool(flag, on));
  EXPECT_TRUE(on);
  EXPECT_TRUE(grid_.GetItemBool(check, on));
  // Reading and writing differ for a combo: GetItemText returns the chosen option, but SetItemText
  // refuses even a text that is among the options.
  EXPECT_FALSE(grid_.SetItemText(combo, "A3"));
  EXPECT_FALSE(grid_.SetItemDouble(text, 1));
  EXPECT_FALSE(grid_.SetItemText(99, "x"));
  EXPECT_FALSE(grid_.EnableItem(99, false));
  EXPECT_TRUE(grid_.EnableItem(combo, false));
  EXPECT_TRUE(owner_.notices.empty());  // setters report nothing
}

TEST_F(PropertyGridTest, DisplayTexts) {
  int s = grid_.AddSection("S");
  struct Case {
    PropertyItemKind kind;
    PropertyValue value;
    std::vector<std::string> options;
    const char* shown;
  };
  // For numbers and dates the options hold a display format, for a combo its choices. In a text,
  // CR and LF of a pair each show as '?', while a lone LF stays. The font height of -16 means 16
  // pixels, which is 16 * 72 / 96 = 12 points at 96 pixels per inch. Default dates have no leading
  // zeros, but minutes and seconds do.
  const Case cases[] = {
      {KindText, std::string("一\r\n二\n三"), {}, "一??二\n三"},
      {KindInteger, 42, {}, "42"},
      {KindInteger, 42, {"%05d 个"}, "00042 个"},
      {KindInteger, 42, {"%s"}, "42"},  // a format that would read a text is not used
      {KindDouble, 12.3456789, {}, "12.3457"},
      {KindDouble, 0.5, {"%.2f mm"}, "0.50 mm"},
      {KindDouble, 0.5, {"%d%d"}, "0.5"},
      {KindBool, true, {}, "是"},
      {KindBool, false, {}, "否"},
      {KindCombo, 1, {"A3", "A4"}, "A4"},
      {KindCombo, 5, {"A3"}, ""},
      {KindColor, ui::rgb(255, 0, 0), {}, "255; 0; 0"},
      {KindFont, PropertyFont{"宋体", -16, 400, false}, {}, "宋体; 12pt"},
      {KindDate, COleDateTime::FromParts(2024, 5, 6, 13, 5, 0), {}, "2024/5/6"},
      {KindDateTime, COleDateTime::FromParts(2024, 5, 6, 13, 5, 0), {}, "2024/5/6 13:05:00"},
      {KindDate, COleDateTime::FromParts(2024, 5, 6), {"%Y年%m月%d日"}, "2024年05月06日"},
      {KindDateTime, COleDateTime{0, false}, {}, "Invalid DateTime"},
      {KindCheck, true, {}, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // The counter keeps the names distinct; a repeated name in the same section would be refused
    // with -1.
    int id = grid_.AddItem(s, c.kind, "item" + std::to_string(n++), c.value);
    ASSERT_GE(id, 0);
    // Set after the add, which works because ValueText reads the options when it is called.
    grid_.FindItem(id)->options = c.options;
    EXPECT_EQ(grid_.ValueText(*grid_.FindItem(id)), c.shown);
  }
  int undefined = grid_.AddItem(s, KindInteger, "undefined", 7, true, true);
  EXPECT_EQ(grid_.ValueText(*grid_.FindItem(undefined)), "");
}

TEST_F(PropertyGridTest, ScrollBarShownUnlessTheContentIsStrictlyLower) {
  int rows_fitting = kGridHeight / grid_.row_height();
  int s = grid_.AddSection("S");
  // The section title takes one row too. With 20 pixel rows, 12 fit: the loop adds 10 items, so 11
  // rows fill 220 of 240 pixels and no bar is needed. The "last" item makes it 12 rows.
  for (int i = 1; i < rows_fitting - 1; ++i)
    grid_.AddStringItem(s, std::to_string(i), "");
  EXPECT_FALSE(grid_.scroll_shown());
  grid_.AddStringItem(s, "last", "");
  int content = rows_fitting * grid_.row_height();
  // The row height depends on the font, so the result is computed: 12 rows of 20 fill all 240
  // pixels and show the bar, but 14 rows of 17 fill 238 and do not.
  EXPECT_EQ(grid_.scroll_shown(), content >= kGridHeight);
  // A grid exactly as tall as its content shows the bar.
  grid_.move(ui::Rect{0, 0, kGridWidth, content});
  EXPECT_TRUE(grid_.scroll_shown());
  grid_.move(ui::Rect{0, 0, kGridWidth, content + 1});
  EXPECT_FALSE(grid_.scroll_shown());
  // A collapse by double click on the title recomputes it.
  grid_.move(ui::Rect{0, 0, kGridWidth, content});
  // Half a row down is inside the first row, the section title. Collapsed, only that row is left,
  // well below the grid's height.
  ui::double_click_at(grid_.hwnd(), ui::Point{40, grid_.row_height() / 2});
  EXPECT_TRUE(grid_.FindSection(s)->collapsed);
  EXPECT_FALSE(grid_.scroll_shown());
}

TEST_F(PropertyGridTest, PaperSizesOfAPlotterFillTheItemsAndTheLayoutKeepsItsDevice) {
  std::filesystem::path plotters = desktop_.folder() / "Plotters";
  std::filesystem::create_directories(plotters);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // catalog is built. Binary mode keeps each "\r\n" as written. Media lines read canonical name =
  // localised name.
  std::ofstream(plotters / "Tovra PDF.pc3", std::ios::binary)
      << "[Plotter]\r\nDriver=PDF\r\n[Media]\r\n"
         "TK_A3_(420.00_x_297.00_MM)=TKA3\r\nTK_A4_(297.00_x_210.00_MM)=TKA4\r\n";
  platform::cad::plot::PlotDeviceCatalog catalog(plotters, {});
  platform::cad::plot::PlotSettingsValidator validator(catalog, desktop_.folder() / "styles");
  platform::cad::plot::LayoutSettings layout;
  layout.config_name = "DWG To PDF.pc3";
  layout.canonical_media_name = "ISO_full_bleed_A3_(420.00_x_297.00_MM)";

  int s = grid_.AddSection("纸张");
  int paper = grid_.AddComboItem(s, "图纸尺寸", {"old"}, 0);
  std::vector<std::string> localised{"stale"}, canonical;
  std::string first_localised, first_canonical;
  // Only the first id names an item; 101 to 105 are unknown and must be tolerated. The device
  // asked for is not the one in the layout, and the old contents of the item and of localised must
  // be replaced, not extended.
  grid_.FillPaperSizeLists({paper, 101, 102, 103, 104, 105}, "Tovra PDF.pc3", layout, validator,
                           localised, canonical, first_localised, first_canonical);
  EXPECT_EQ(grid_.FindItem(paper)->options, (std::vector<std::string>{"TKA3", "TKA4"}));
  EXPECT_EQ(localised, (std::vector<std::string>{"TKA3", "TKA4"}));
  EXPECT_EQ(canonical,
            (std::vector<std::string>{"TK_A3_(420.00_x_297.00_MM)", "TK_A4_(297.00_x_210.00_MM)"}));
  EXPECT_EQ(first_localised, "TKA3");
  EXPECT_EQ(first_canonical, "TK_A3_(420.00_x_297.00_MM)");
  // Listing another plotter's sizes must not switch the layout over to that plotter.
  EXPECT_EQ(layout.config_name, "DWG To PDF.pc3");
  EXPECT_TRUE(owner_.notices.empty());
}

}  // namespace
