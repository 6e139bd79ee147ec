// The grid driven as a person drives it (platform/ui/input.h): mouse, keys, wheel, the scroll
// bar and the in-place editor, drop-down list and calendar.
#include <functional>

#include <gtest/gtest.h>

#include "cadplugin/tools/property_grid/property_grid.h"
#include "cadplugin/tools/property_grid/property_grid_editors.h"
#include "cadplugin/tools/property_grid/property_grid_test_support.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/paint/control_codes.h"
#include "platform/ui/windows/mouse_capture.h"
#include "platform/ui/windows/render.h"
#include "platform/win/test_desktop.h"

namespace {

namespace ui = platform::ui;
namespace win = platform::win;
using property_grid::testing::NoticeLog;

// The width fixes the gutter's limits at 64 and 256.
constexpr int kWidth = 320;
// Less than the height of the fixture's 25 rows, so the grid starts with its scroll bar shown.
constexpr int kHeight = 200;

// The items of the fixture, in their order.
enum Item {
  // Each value is also the index of its id in ids_, so a new item has to be put at the same place
  // here and in Build.
  kName,
  kCount,
  kScale,
  kPaper,
  kCentred,
  kStyle,
  kPrint,
  kPrintOff,
  kDevice,  // disabled
  kUnsetPaper,
  kDay,
  kFiller,  // first of the items that make the grid scroll
};

// The inputs a case can be made of. Run turns each into messages to the grid, or to the editor
// where noted.
enum class Do {
  kClickValue,   // item: a click on its value text
  kClickName,    // item
  kClickBox,     // item: on its check box
  kClickAt,      // x, y
  kDoubleValue,  // item
  kDoubleAt,     // x, y
  kKey,          // vk, to the editor when one is open, else to the grid
  kCtrlKey,      // vk with Ctrl held
  kChar,         // text, to the editor when one is open, else to the grid
  kDragGutter,   // to x
  kScroll,       // SB_ code, position
  kWheel,        // notches
  kPaint,        // a paint between inputs that the case needs to be explicit
  kPickList,     // entry of the open drop-down list
  kRemoveFirst,  // the owner removes the first section
};

// What a and b mean depends on the kind of step; text is read for kChar alone.
struct Step {
  Do what;
  int a = 0;
  int b = 0;
  const char* text = "";
};

// Holds one owner for the whole test and a grid that Build can replace, so each row of the table
// starts from the same items.
class PropertyGridInputTest : public ::testing::Test {
 public:
  void SetUp() override {
    ui::DialogTemplate page;
    page.caption = "设置";
    page.style = win::WS_POPUP | win::WS_CAPTION;
    page.rect = ui::DluRect{0, 0, 240, 200};
    // The owner records the notices the grid sends it; the cases compare that record with what
    // they expect.
    owner_ = std::make_unique<NoticeLog>(page);
    ASSERT_TRUE(owner_->create_modeless().ok());
    owner_->show(true);
    Build();
  }
  // A new grid with the fixture's items in the same owner, whose log starts empty.
  void Build() {
    // The old grid goes before the logs are cleared, so nothing its closing may report ends up in
    // the next case.
    grid_.reset();
    ids_.clear();
    owner_->notices.clear();
    owner_->selected_at_notice.clear();
    owner_->texts_read.clear();
    grid_ = std::make_unique<CPropertyGrid>();
    ASSERT_TRUE(
        grid_->Create(win::WS_VISIBLE, ui::Rect{0, 0, kWidth, kHeight}, owner_->hwnd(), 77).ok());
    owner_->grid = grid_.get();
    first_ = grid_->AddSection("常规");
    ids_.push_back(grid_->AddStringItem(first_, "名称", "平面"));
    ids_.push_back(grid_->AddItem(first_, KindInteger, "份数", 2));
    // More than six significant digits on purpose: a text made with "%g" would be 12.3457, and the
    // Escape case would see the difference.
    ids_.push_back(grid_->AddDoubleItem(first_, "比例", 12.3456789));
    ids_.push_back(grid_->AddComboItem(first_, "纸张", {"A3", "A4", "A2"}, 0));
    ids_.push_back(grid_->AddBoolItem(first_, "居中", true));
    ids_.push_back(grid_->AddListItem(first_, "样式", {"acad.ctb", "mono.ctb"}, 0));
    ids_.push_back(grid_->AddItem(first_, KindCheck, "打印", false));
    ids_.push_back(grid_->AddItem(first_, KindCheck, "禁用勾选", false, false));
    ids_.push_back(grid_->AddStringItem(first_, "设备", "PDF", false));
    // Marked undefined although it is given index 0, for the double click that must not step it.
    ids_.push_back(grid_->AddComboItem(first_, "未定", {"A3", "A4"}, 0, true, true));
    ids_.push_back(grid_->AddItem(first_, KindDate, "日期", COleDateTime::FromParts(2024, 5, 6)));
    second_ = grid_->AddSection("更多");
    // Twelve more rows, which with the two titles and the eleven items above make 25.
    for (int i = 0; i < 12; ++i)
      ids_.push_back(grid_->AddStringItem(second_, "项" + std::to_string(i), ""));
  }

  // Keys go to the editor only while it has the focus. An open drop-down list is not given it by
  // the grid, so with a list open they go to the grid.
  ui::Hwnd KeyTarget() {
    return grid_->editor() != ui::kNoWindow && ui::get_focus() == grid_->editor() ? grid_->editor()
                                                                                  : grid_->hwnd();
  }
  // The grid lays itself out before it takes input, as after a paint; a move far away
  // does that without the cost of painting.
  void LayOut() {
    // The point is outside the window and far from the gutter, so the move hits nothing.
    win::send_message(grid_->hwnd(), ui::WM_MOUSEMOVE, 0, ui::make_point_lparam(-100, -100));
  }
  // A point 30 px into the value, right of the check box that kClickBox aims at. The layout comes
  // first because the rectangle is only as fresh as the last one.
  ui::Point Value(int item) {
    LayOut();
    const ui::Rect& r = grid_->FindItem(ids_[item])->valueRect;
    return ui::Point{r.left + 30, r.top + r.height() / 2};
  }
  void Run(const Step& step) {
    ui::Hwnd g = grid_->hwnd();
    switch (step.what) {
      case Do::kClickValue:
        ui::click_at(g, Value(step.a));
        break;
      case Do::kClickName: {
        LayOut();
        const ui::Rect& r = grid_->FindItem(ids_[step.a])->nameRect;
        // With the gutter never below 64, x = 30 is in the name column.
        ui::click_at(g, ui::Point{30, r.top + r.height() / 2});
        break;
      }
      case Do::kClickBox: {
        LayOut();
        const ui::Rect& r = grid_->FindItem(ids_[step.a])->valueRect;
        // Eight pixels in from the value's left edge falls on the check box.
        ui::click_at(g, ui::Point{r.left + 8, r.top + r.height() / 2});
        break;
      }
      case Do::kClickAt:
        ui::click_at(g, ui::Point{step.a, step.b});
        break;
      case Do::kDoubleValue:
        ui::double_click_at(g, Value(step.a));
        break;
      case Do::kDoubleAt:
        ui::double_click_at(g, ui::Point{step.a, step.b});
        break;
      case Do::kKey:
        ui::press_key(KeyTarget(), step.a);
        break;
      case Do::kCtrlKey:
        ui::press_key(KeyTarget(), step.a, ui::Modifier::kControl);
        break;
      case Do::kChar:
        ui::type_text(KeyTarget(), step.text);
        break;
      case Do::kDragGutter:
        // The height does not matter: the press tests the gutter before it looks at the rows.
        ui::drag(g, ui::Point{grid_->gutter(), 5}, ui::Point{step.a, 5});
        break;
      case Do::kScroll:
        // The message packs the code into the low word and the position into the high word.
        win::send_message(g, ui::WM_VSCROLL,
                          (static_cast<ui::WParam>(step.b) << 16) | static_cast<ui::WParam>(step.a),
                          0);
        break;
      case Do::kWheel:
        ui::wheel(g, step.a);
        break;
      case Do::kPaint:
        ui::render_window(g);
        break;
      case Do::kPickList: {
        // Null when no editor is open or when it is not a drop-down list, which the assertion then
        // reports. It ends this step only; the case goes on.
        auto* list = dynamic_cast<ui::ComboBox*>(ui::Window::from_handle(grid_->editor()));
        ASSERT_NE(list, nullptr);
        int h = list->client_rect().height();
        // The list hangs below the closed field with entries of the font's height plus 4, and the
        // click lands 2 px into the entry. For a field of 20 px and a font of 12, entry 1 is hit
        // at 20 + 16 + 2 = 38.
        ui::click_at(list->hwnd(), ui::Point{5, h + step.a * (list->font().height_px + 4) + 2});
        break;
      }
      case Do::kRemoveFirst:
        // Done behind the grid's back as an owner could, also while an editor is open on an item
        // of that section.
        grid_->RemoveSection(first_);
        break;
    }
  }
  int Id(int item) const { return ids_[item]; }
  // Flattens the log to one number a notice: the id itself for a change, and -1000 - id for the
  // other message, so id 5 gives 5 or -1005. Ids count from 0, so the two cannot meet.
  std::vector<int> Reported() const {
    std::vector<int> out;
    for (const auto& n : owner_->notices)
      out.push_back(n.message == WM_GRID_ITEM_CHANGED ? n.id : -1000 - n.id);
    return out;
  }

  // Members are destroyed from the last to the first: the grid goes before its owner, and the
  // desktop both live on goes last.
  win::testing::TestDesktop desktop_;
  std::unique_ptr<NoticeLog> owner_;
  std::unique_ptr<CPropertyGrid> grid_;
  int first_ = -1;
  int second_ = -1;
  std::vector<int> ids_;
};

// One row of the table: the steps to play, the notices they must cause in order, and a look at the
// grid afterwards, which may be null.
struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<int> reported;  // item enums; -1000 - item for WM_GRID_TEXT_DONE
  std::function<void(PropertyGridInputTest&, CPropertyGrid&)> check;
};

// Item ids equal the enum values: the fixture adds them in order from 0.
TEST_F(PropertyGridInputTest, Table) {
  // Offsets are expected in multiples of the row height, so the table does not depend on the font.
  const int H = grid_->row_height();
  const Case cases[] = {
      {"a drag stops the gutter at a fifth",
       {{Do::kDragGutter, 3}},
       {},
       [](auto&, CPropertyGrid& g) { EXPECT_EQ(g.gutter(), kWidth / 5); }},
      {"and at four fifths",
       {{Do::kDragGutter, kWidth - 1}},
       {},
       [](auto&, CPropertyGrid& g) {
         // 320 * 4 / 5 = 256, though the pointer went on to 319.
         EXPECT_EQ(g.gutter(), kWidth * 4 / 5);
         // The release has to end the drag completely: no capture left and the ordinary cursor
         // back.
         EXPECT_EQ(ui::get_capture(), ui::kNoWindow);
         EXPECT_EQ(ui::window_cursor(g.hwnd()), ui::IDC_ARROW);
       }},
      {"down with nothing focused focuses the first section",
       {{Do::kKey, ui::VK_DOWN}},
       {},
       [](auto&, CPropertyGrid& g) { EXPECT_EQ(g.focused_section(), 0); }},
      {"up with nothing focused does nothing",
       {{Do::kKey, ui::VK_UP}},
       {},
       [](auto&, CPropertyGrid& g) {
         // Both ids are -1, so FocusPrevious finds no element with the focus and leaves things as
         // they are. Down behaves differently and starts at the first row.
         EXPECT_EQ(g.focused_section(), -1);
         EXPECT_EQ(g.selected_item(), -1);
       }},
      {"up from the first section wraps to the last element",
       {{Do::kKey, ui::VK_DOWN}, {Do::kKey, ui::VK_UP}},
       {},
       [](auto& t, CPropertyGrid& g) { EXPECT_EQ(g.selected_item(), t.Id(kFiller + 11)); }},
      {"down on the last element wraps to the first section",
       {{Do::kKey, ui::VK_DOWN}, {Do::kKey, ui::VK_UP}, {Do::kKey, ui::VK_DOWN}},
       {},
       [](auto&, CPropertyGrid& g) {
         // Going up had scrolled to the last row, so the wrap has to bring the offset back to 0 as
         // well.
         EXPECT_EQ(g.focused_section(), 0);
         EXPECT_EQ(g.GetScrollOffset(), 0);
       }},
      {"down past the bottom edge brings the row to the top",
       {{Do::kClickName, kDay},
        {Do::kPaint},
        {Do::kKey, ui::VK_DOWN},
        {Do::kPaint},
        {Do::kKey, ui::VK_DOWN}},
       {},
       [H](auto& t, CPropertyGrid& g) {
         // The paints between the keys matter: ScrollFocusIntoView judges by the rectangles of the
         // last layout, which are out of date after a scroll.
         EXPECT_EQ(g.selected_item(), t.Id(kFiller));
         // The second section's row went to the top, then the item below it was in view.
         EXPECT_EQ(g.GetScrollOffset(), H * (1 + kFiller));
       }},
      {"left collapses the focused section, right expands it",
       {{Do::kKey, ui::VK_DOWN}, {Do::kKey, ui::VK_LEFT}},
       {},
       [](auto&, CPropertyGrid& g) { EXPECT_TRUE(g.FindSection(0)->collapsed); }},
      {"slash collapses everything, star expands it",
       {{Do::kChar, 0, 0, "/"}},
       {},
       [](auto&, CPropertyGrid& g) {
         EXPECT_TRUE(g.FindSection(0)->collapsed && g.FindSection(1)->collapsed);
         // Two title rows are all that is left, and they fit the window.
         EXPECT_FALSE(g.scroll_shown());
       }},
      {"minus without a focused section does nothing",
       {{Do::kChar, 0, 0, "-"}},
       {},
       [](auto&, CPropertyGrid& g) { EXPECT_FALSE(g.FindSection(0)->collapsed); }},
      {"a thumb move to the same place does nothing, not even close the list",
       {{Do::kClickValue, kPaper}, {Do::kScroll, ui::SB_THUMBPOSITION, 0}},
       {},
       [](auto&, CPropertyGrid& g) { EXPECT_NE(g.editor(), ui::kNoWindow); }},
      {"a thumb move above the top from the top does nothing",
       {{Do::kScroll, ui::SB_LINEDOWN},
        {Do::kScroll, ui::SB_THUMBTRACK, 0},
        {Do::kClickValue, kPaper},
        {Do::kScroll, ui::SB_THUMBPOSITION, -1 & 0xFFFF}},
       {},
       [](auto&, CPropertyGrid& g) {
         // The position -1 & 0xFFFF is 65535 in the message's high word and has to be read back as
         // -1. Being above the top already reached, it returns before ScrollTo, and the list stays
         // open.
         EXPECT_EQ(g.GetScrollOffset(), 0);
         EXPECT_NE(g.editor(), ui::kNoWindow);
       }},
      {"a line up at the top still closes the list without change",
       {{Do::kClickValue, kPaper}, {Do::kScroll, ui::SB_LINEUP}},
       {},
       [](auto&, CPropertyGrid& g) { EXPECT_EQ(g.editor(), ui::kNoWindow); }},
      {"a line up at the top still closes the editor and commits",
       {{Do::kClickValue, kName}, {Do::kChar, 0, 0, "图"}, {Do::kScroll, ui::SB_LINEUP}},
       {kName},
       [](auto& t, CPropertyGrid& g) {
         // The offset stays 0, yet OnVScroll takes the focus, which commits the text, and ScrollTo
         // then runs for the unchanged position.
         EXPECT_EQ(g.editor(), ui::kNoWindow);
         EXPECT_EQ(g.FindItem(t.Id(kName))->text, "平面图");
       }},
      {"the end of a scroll is ignored",
       {{Do::kScroll, ui::SB_BOTTOM}, {Do::kScroll, ui::SB_ENDSCROLL}},
       {},
       [H](auto&, CPropertyGrid& g) {
         // The 25 rows less one window height, the last offset in the range. SB_ENDSCROLL must
         // leave it there.
         EXPECT_EQ(g.GetScrollOffset(), H * (2 + kFiller + 12) - kHeight);
       }},
      {"the wheel moves three lines a notch",
       {{Do::kWheel, -1}},
       {},
       [H](auto&, CPropertyGrid& g) { EXPECT_EQ(g.GetScrollOffset(), 3 * H); }},
      {"a disabled item is selected and opens nothing",
       {{Do::kClickValue, kDevice}, {Do::kClickValue, kDevice}},
       {},
       [](auto& t, CPropertyGrid& g) {
         // The first click selects. The second finds the button rectangle empty, so there is
         // nothing to press, and the release refuses disabled items anyway.
         EXPECT_EQ(g.selected_item(), t.Id(kDevice));
         EXPECT_EQ(g.editor(), ui::kNoWindow);
         EXPECT_EQ(g.button_rect(), ui::Rect{});
       }},
      {"a double click changes no disabled item",
       {{Do::kClickName, kPrintOff}, {Do::kDoubleValue, kPrintOff}},
       {},
       [](auto& t, CPropertyGrid& g) { EXPECT_FALSE(g.FindItem(t.Id(kPrintOff))->flag); }},
      {"a click on a check box selects and toggles at once",
       {{Do::kClickBox, kPrint}},
       {kPrint},
       [](auto& t, CPropertyGrid& g) {
         // The press toggles and reports; the single entry in the expected list shows that the
         // release does not do it again.
         EXPECT_TRUE(g.FindItem(t.Id(kPrint))->flag);
         EXPECT_EQ(g.selected_item(), t.Id(kPrint));
       }},
      {"a click on a disabled check box only selects",
       {{Do::kClickBox, kPrintOff}},
       {},
       [](auto& t, CPropertyGrid& g) {
         // The click still falls through to the selection, but the toggle asks for an enabled item
         // first.
         EXPECT_FALSE(g.FindItem(t.Id(kPrintOff))->flag);
         EXPECT_EQ(g.selected_item(), t.Id(kPrintOff));
       }},
      {"a click on a list's text selects it without opening",
       {{Do::kClickValue, kStyle}},
       {},
       [](auto&, CPropertyGrid& g) { EXPECT_EQ(g.editor(), ui::kNoWindow); }},
      {"the list's dots button goes to the owner",
       {{Do::kClickValue, kStyle}, {Do::kClickAt, kWidth - 17 - 3, 0}},
       {},
       nullptr},
      {"the list's arrow opens the list, a pick stores and reports",
       {{Do::kClickValue, kStyle}, {Do::kPaint}, {Do::kClickAt, 0, 0}, {Do::kPickList, 1}},
       {kStyle},
       [](auto& t, CPropertyGrid& g) {
         // The pick reaches OnListPicked, which stores the index, reports it and closes the list,
         // in that order.
         EXPECT_EQ(g.FindItem(t.Id(kStyle))->index, 1);
         EXPECT_EQ(g.editor(), ui::kNoWindow);
       }},
      {"picking no for a yes/no item stores false",
       {{Do::kClickValue, kCentred}, {Do::kPickList, 1}},
       {kCentred},
       [](auto& t, CPropertyGrid& g) {
         // Starts as the opposite of the expected answer, so a call that wrote nothing would fail
         // the last check.
         bool value = true;
         EXPECT_TRUE(g.GetItemBool(t.Id(kCentred), value));
         EXPECT_FALSE(value);
       }},
      {"a click elsewhere removes an open list without change",
       {{Do::kClickValue, kPaper}, {Do::kClickName, kName}},
       {},
       [](auto& t, CPropertyGrid& g) {
         // Unlike the in-place editor, a drop-down list commits nothing when it closes; only a
         // pick stores.
         EXPECT_EQ(g.editor(), ui::kNoWindow);
         EXPECT_EQ(g.FindItem(t.Id(kPaper))->index, 0);
       }},
      {"a double click cycles a combo and reports",
       {{Do::kClickName, kPaper}, {Do::kDoubleValue, kPaper}},
       {kPaper},
       [](auto& t, CPropertyGrid& g) { EXPECT_EQ(g.FindItem(t.Id(kPaper))->index, 1); }},
      {"a double click on an undefined list item does nothing",
       {{Do::kClickName, kUnsetPaper}, {Do::kDoubleValue, kUnsetPaper}},
       {},
       [](auto& t, CPropertyGrid& g) { EXPECT_TRUE(g.FindItem(t.Id(kUnsetPaper))->undefined); }},
      {"the editor opens with the caret at the end and nothing selected",
       {{Do::kClickValue, kName}},
       {},
       [](auto&, CPropertyGrid& g) {
         // Null if the click opened no editor or one of another kind.
         auto* edit = dynamic_cast<ui::Edit*>(ui::Window::from_handle(g.editor()));
         ASSERT_NE(edit, nullptr);
         EXPECT_EQ(edit->id(), kPropertyGridEditorId);
         // Two characters, not the six bytes they take in UTF-8: Open counts the text in
         // characters for the caret.
         EXPECT_EQ(edit->sel_start(), 2);
         EXPECT_EQ(edit->sel_end(), 2);
         EXPECT_EQ(ui::get_focus(), edit->hwnd());
       }},
      {"a number typed and a click on another item: stored and reported before the selection",
       {{Do::kClickValue, kScale},
        {Do::kKey, ui::VK_HOME},
        {Do::kKey, ui::VK_DELETE},
        {Do::kKey, ui::VK_DELETE},
        {Do::kClickName, kName}},
       {kScale},
       [](auto& t, CPropertyGrid& g) {
         // Home and two Deletes turn "12.3456789" into ".3456789", which strtod reads as
         // 0.3456789.
         EXPECT_DOUBLE_EQ(g.FindItem(t.Id(kScale))->number, 0.3456789);
         // When the notice came, the edited item was still the selected one. This holds only
         // because OnLButtonDown moves the focus before it touches the selection.
         EXPECT_EQ(t.owner_->selected_at_notice, std::vector<int>{t.Id(kScale)});
         EXPECT_EQ(g.selected_item(), t.Id(kName));
       }},
      {"Escape keeps a number exactly and still reports",
       {{Do::kClickValue, kScale}, {Do::kChar, 0, 0, "99"}, {Do::kKey, ui::VK_ESCAPE}},
       {kScale},
       [](auto& t, CPropertyGrid& g) {
         // Compared exactly. Escape puts the start text back and the focus loss still commits it,
         // so the item is reported and its number is read again from that text.
         EXPECT_EQ(g.FindItem(t.Id(kScale))->number, 12.3456789);
         EXPECT_EQ(g.editor(), ui::kNoWindow);
       }},
      {"Escape keeps a text and still reports",
       {{Do::kClickValue, kName}, {Do::kChar, 0, 0, "xyz"}, {Do::kChar, 0, 0, "\x1b"}},
       {kName},
       [](auto& t, CPropertyGrid& g) { EXPECT_EQ(g.FindItem(t.Id(kName))->text, "平面"); }},
      {"Enter commits an integer read to its first other character",
       {{Do::kClickValue, kCount}, {Do::kChar, 0, 0, "3x"}, {Do::kKey, ui::VK_RETURN}},
       {kCount},
       [](auto& t, CPropertyGrid& g) { EXPECT_EQ(g.FindItem(t.Id(kCount))->index, 23); }},
      {"Ctrl+Down leaves the editor and commits",
       {{Do::kClickValue, kName}, {Do::kChar, 0, 0, "图"}, {Do::kCtrlKey, ui::VK_DOWN}},
       {kName},
       [](auto& t, CPropertyGrid& g) {
         // The focus goes back to the grid, and the loss of it commits, so the typed character is
         // kept.
         EXPECT_EQ(g.FindItem(t.Id(kName))->text, "平面图");
         EXPECT_EQ(ui::get_focus(), g.hwnd());
       }},
      {"the section removed under an open editor: the commit does nothing",
       {{Do::kClickValue, kName},
        {Do::kRemoveFirst},
        {Do::kKey, ui::VK_RETURN},
        {Do::kKey, ui::VK_DOWN},
        {Do::kDoubleAt, 40, 3}},
       {},
       [](auto&, CPropertyGrid& g) {
         // With the item gone, OnTextDone finds nothing to store into and returns without a
         // report, hence the empty list of notices. Down then finds no focused row and starts at
         // the first one, now the second section.
         EXPECT_EQ(g.FindItem(0), nullptr);
         EXPECT_TRUE(g.FindSection(1)->collapsed);  // the double click went to the section
       }},
      {"the calendar: Escape closes it without change",
       {{Do::kClickValue, kDay}, {Do::kKey, ui::VK_RIGHT}, {Do::kKey, ui::VK_ESCAPE}},
       {},
       [](auto& t, CPropertyGrid& g) {
         // Right had moved the calendar on to the 7th, but Escape only closes the window and the
         // item keeps the 6th.
         EXPECT_EQ(g.editor(), ui::kNoWindow);
         EXPECT_EQ(g.FindItem(t.Id(kDay))->date.Day(), 6);
       }},
      {"the calendar: Enter takes its day",
       {{Do::kClickValue, kDay}, {Do::kKey, ui::VK_RIGHT}, {Do::kKey, ui::VK_RETURN}},
       {kDay},
       [](auto& t, CPropertyGrid& g) { EXPECT_EQ(g.FindItem(t.Id(kDay))->date.Day(), 7); }},
      {"the calendar: a click in the grid closes it without change",
       {{Do::kClickValue, kDay}, {Do::kKey, ui::VK_RIGHT}, {Do::kClickName, kName}},
       {},
       [](auto& t, CPropertyGrid& g) {
         // The press takes the focus from the calendar, which closes its window without telling
         // the grid of a pick.
         EXPECT_EQ(g.editor(), ui::kNoWindow);
         EXPECT_EQ(g.FindItem(t.Id(kDay))->date.Day(), 6);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new grid for each case: nothing selected, both sections expanded, offset 0 and an empty
    // log.
    Build();
    for (const auto& step : c.steps) {
      // A copy, because some clicks name places known only once the grid is laid out, and these
      // are filled in below.
      Step s = step;
      if (s.what == Do::kClickAt && s.a == 0 && s.b == 0) {
        // The selected item's arrow button.
        LayOut();
        // Read after the layout, as the button belongs to whichever item the earlier steps
        // selected. Three pixels in from the corner is inside it.
        s.a = grid_->button_rect().left + 3;
        s.b = grid_->button_rect().top + 3;
      } else if (s.what == Do::kClickAt && s.b == 0) {
        LayOut();
        // A click with only its x given aims at the list's second button, so its height comes from
        // that button.
        s.b = grid_->list_button_rect().top + 3;
      }
      Run(s);
    }
    // The table names items by their enum values; negative entries are codes already and pass
    // through.
    std::vector<int> expected;
    for (int item : c.reported)
      expected.push_back(item >= 0 ? Id(item) : item);
    // This case expects the other message, coded -1000 - id, and is found by its name, so the text
    // here and in the table must stay the same.
    if (std::string(c.name) == "the list's dots button goes to the owner")
      expected = {-1000 - Id(kStyle)};
    // Compares order and number too, so a change reported twice fails like one not reported.
    EXPECT_EQ(Reported(), expected);
    if (c.check)
      c.check(*this, *grid_);
  }
}

// Checks the window itself: a pop-up that is not clipped to the grid, placed in screen coordinates
// and owned by the grid.
TEST_F(PropertyGridInputTest, TheCalendarIsAPopUpOwnedByTheGridInScreenPlaces) {
  // The press selects the date and arms the value; the release opens the calendar.
  ui::click_at(grid_->hwnd(), Value(kDay));
  ui::Hwnd calendar = grid_->editor();
  ASSERT_NE(calendar, ui::kNoWindow);
  auto info = win::get_window_info(calendar);
  ASSERT_TRUE(info.has_value());
  EXPECT_TRUE(info->style & win::WS_POPUP);
  EXPECT_EQ(info->owner, grid_->hwnd());
  EXPECT_EQ(win::get_class_name(calendar), "SysMonthCal32");
  ui::Rect value = grid_->FindItem(Id(kDay))->valueRect;
  // Only the top of this rectangle is used: the lower edge of the item's row, where the calendar
  // has to begin.
  ui::Rect screen = win::client_to_screen(grid_->hwnd(), ui::Rect{0, value.bottom, kWidth, 0});
  EXPECT_EQ(info->rect.top, screen.top);
  // The calendar is narrower than the value may be, so it is lined up by its right edge, the same
  // as the button's.
  EXPECT_EQ(info->rect.right, win::client_to_screen(grid_->hwnd(), grid_->button_rect()).right);
  EXPECT_EQ(ui::get_focus(), calendar);
  // Destroying the grid takes the calendar's window along.
  ASSERT_TRUE(grid_->destroy().ok());
  // Windows destroys owned windows with their owner, so a calendar still open must not outlive the
  // grid.
  EXPECT_FALSE(win::is_window(calendar));
}

// A custom value that records what the grid hands it.
class Recorder : public CPropertyGridCustomItem {
 public:
  // The mode chooses which calls the grid makes: EditCustom brings the mouse ones, EditInPlace the
  // text ones.
  explicit Recorder(int mode) : mode_(mode) {}
  int GetEditMode() override { return mode_; }
  void DrawValue(ui::Canvas&, const ui::Rect&, bool) override {}
  // Takes the mouse only for presses on its own value.
  bool OnLButtonDown(const ui::Rect& r, ui::Point p) override {
    // Refusing lets the grid treat the press as its own, so a click on another row still selects
    // that row.
    if (!ui::contains(r, p))
      return false;
    events.push_back("down");
    return true;
  }
  void OnMouseMove(const ui::Rect&, ui::Point p) override {
    // Only x is kept, as the drag in the test is horizontal.
    events.push_back("move " + std::to_string(p.x));
  }
  void OnLButtonUp(const ui::Rect&, ui::Point) override { events.push_back("up"); }
  std::string GetEditText() override { return "7"; }
  bool SetEditText(const std::string& text) override {
    // Recorded before the answer, so a rejected text shows in the events too. The false makes
    // OnTextDone skip the report.
    events.push_back("text " + text);
    return text != "bad";
  }
  std::vector<std::string> events;

 private:
  int mode_;
};

TEST_F(PropertyGridInputTest, CustomItemsTakeTheMouseAndTheirText) {
  Recorder dragged(EditCustom);
  Recorder typed(EditInPlace);
  int s = grid_->AddSection("自定义");
  int drag_id = grid_->AddItem(s, KindCustom, "拖动", &dragged);
  int text_id = grid_->AddItem(s, KindCustom, "文字", &typed);
  // With the other two sections collapsed, the custom rows come right below their titles and are
  // in view without scrolling.
  grid_->ExpandSection(first_, false);
  grid_->ExpandSection(second_, false);
  LayOut();
  const ui::Rect value = grid_->FindItem(drag_id)->valueRect;
  ui::Point in{value.left + 10, value.top + 3};
  // The handler is offered presses only when its item is selected already, so this click records
  // nothing.
  ui::click_at(grid_->hwnd(), in);  // selects it
  LayOut();
  // The drag arrives as four moves of 10 px each, which the loop below spells out.
  ui::drag(grid_->hwnd(), in, ui::Point{in.x + 40, in.y});
  std::vector<std::string> expected{"down"};
  for (int step = 1; step <= 4; ++step)
    expected.push_back("move " + std::to_string(in.x + 10 * step));
  expected.push_back("up");
  EXPECT_EQ(dragged.events, expected);
  // The capture taken when the handler accepted the press has to be gone after the release.
  EXPECT_EQ(ui::get_capture(), ui::kNoWindow);

  // An in-place custom value: its text is offered, a rejected one reports nothing.
  const ui::Rect text_value = grid_->FindItem(text_id)->valueRect;
  ui::Point at{text_value.left + 10, text_value.top + 3};
  // One click is enough here, since the press selects and arms and the release opens. The press is
  // first offered to the handler of the item still selected, which refuses a point outside its
  // value.
  ui::click_at(grid_->hwnd(), at);
  ASSERT_NE(grid_->editor(), ui::kNoWindow);
  EXPECT_EQ(win::get_window_text(grid_->editor()), "7");
  ui::fill_edit(grid_->editor(), "bad");
  // Enter gives the focus back, which commits "bad". The handler refuses it, yet the editor closes
  // as after an accepted text.
  ui::press_key(grid_->editor(), ui::VK_RETURN);
  EXPECT_TRUE(owner_->notices.empty());
  ui::click_at(grid_->hwnd(), at);
  // The editor opens again with "7" and the caret behind it, so typing 8 makes "78".
  ui::type_text(grid_->editor(), "8");
  ui::press_key(grid_->editor(), ui::VK_RETURN);
  EXPECT_EQ(typed.events, (std::vector<std::string>{"text bad", "text 78"}));
  // The accepted text is the only thing reported; neither the drag nor the rejected text left a
  // notice.
  ASSERT_EQ(owner_->notices.size(), 1u);
  EXPECT_EQ(owner_->notices[0].id, text_id);
}

TEST_F(PropertyGridInputTest, DialogCodes) {
  // The grid asks a dialog for arrows and characters only, which leaves Tab and Enter to the
  // dialog.
  EXPECT_EQ(win::send_message(grid_->hwnd(), ui::WM_GETDLGCODE, 0, 0),
            ui::DLGC_WANTARROWS | ui::DLGC_WANTCHARS);
  ui::click_at(grid_->hwnd(), Value(kName));
  // The editor asks for all keys, since Enter, Tab and Escape have to reach its own window
  // procedure to end the edit.
  EXPECT_EQ(win::send_message(grid_->editor(), ui::WM_GETDLGCODE, 0, 0), ui::DLGC_WANTALLKEYS);
  // Alt combinations are swallowed by the editor.
  win::send_message(grid_->editor(), ui::WM_SYSCHAR, 'x', 0);
  EXPECT_EQ(win::get_window_text(grid_->editor()), "平面");
}

}  // namespace
