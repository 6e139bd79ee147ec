/*
 * Drives a grid with simulated keys and mouse clicks and checks the selection, values, edit state,
 * notices and painted pixels that follow. The fixture puts a five-column grid in a frame, with a
 * first row A holding sub-rows A1 and A2, then rows B and C, and logs each change the grid
 * reports. The key table rebuilds these rows for every case, whereas the mouse test runs as one
 * sequence in which later steps depend on earlier ones. Caret, end-of-edit notices and the move
 * routine are tested on a separate grid whose parent records the notices.
 */
#include "platform/ui/dialogs/grid.h"

#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/dialogs/input.h"
#include "platform/ui/frames/frame.h"
#include "platform/ui/paint/visual_manager.h"
#include "platform/ui/windows/render.h"
#include "platform/win/test_desktop.h"

namespace platform::ui {
namespace {

// An owner-drawn cell: "%d%%" then a bar, as a transfer list shows progress.
class ProgressCell : public GridItem {
 public:
  // Takes the cell's text as a percentage. The bar starts after the label, and the product is
  // formed before the division: 40 in an 80 px bar fills 80 * 40 / 100 = 32 px.
  void on_draw_value(Canvas& canvas, const Rect& r) override {
    std::string label = std::to_string(int_value()) + "%";
    canvas.draw_text(label, Rect{r.left + 2, r.top, r.right - 2, r.bottom},
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    Rect bar{r.left + 2 + canvas.text_extent(label).cx + 2, r.top + 4, r.right - 2, r.bottom - 4};
    // A column too narrow to leave more than 10 px shows the label alone.
    if (bar.width() > 10)
      canvas.fill_rect(
          Rect{bar.left, bar.top, bar.left + static_cast<int>(bar.width() * int_value() / 100),
               bar.bottom},
          rgb(0, 128, 0));
  }
};

class GridTest : public ::testing::Test {
 protected:
  // The ASSERT macros end the setup early if a window cannot be created, so no rows are added to a
  // grid without one.
  void SetUp() override {
    ASSERT_TRUE(
        frame_.create_frame(FrameParams{"TestFrame", "网格", win::WS_POPUP, Rect{0, 0, 760, 260}})
            .ok());
    ASSERT_TRUE(grid_
                    .create_control("GridCtrl", "", win::WS_VISIBLE, Rect{0, 0, 760, 260},
                                    frame_.hwnd(), 1011)
                    .ok());
    grid_.insert_column(0, "文件名", 260);
    grid_.insert_column(1, "选中", 50, GridAlign::kCenter);
    grid_.insert_column(2, "上传操作", 120);
    grid_.insert_column(3, "状态", 160);
    grid_.insert_column(4, "进度", 120);
    a_ = add("总图.dwg", false);
    a1_ = a_->add_sub_row(make("A1.dwg", true));
    a2_ = a_->add_sub_row(make("A2.dwg", false));
    b_ = add("说明.pdf", false);
    c_ = add("c.png", false);
    c_->item(1)->set_allow_edit(false);  // a read-only check cell
    b_->item(3)->set_text("文件被占用或损坏");
    // The default background leaves the grid's own in place; the red text is what the mouse test
    // later looks for in the picture.
    b_->item(3)->set_colours(kDefaultColour, rgb(255, 0, 0));
    // Check cells carry no text, so they are logged as "check"; other cells log their new value.
    grid_.set_change_handler([this](GridItem& item) {
      changes_.push_back(item.text().empty() ? "check" : item.text());
    });
    grid_.select(a_, 0);
  }
  // Builds a row that is not yet in the grid; the caller passes it to add_row or add_sub_row,
  // which take ownership. Column 2 starts empty although it has options, and columns 3 and 4 are
  // read-only.
  std::unique_ptr<GridRow> make(const std::string& name, bool checked) {
    auto row = grid_.create_row(grid_.column_count());
    row->item(0)->set_text(name);
    row->replace_item(1, GridItem::make_check(checked));
    for (const char* option : {"上传覆盖", "生成新版", "不上传"})
      row->item(2)->add_option(option);
    row->item(3)->set_text("待同步");
    row->item(3)->set_allow_edit(false);
    auto progress = std::make_unique<ProgressCell>();
    progress->set_int_value(40);
    progress->set_allow_edit(false);
    row->replace_item(4, std::move(progress));
    return row;
  }
  GridRow* add(const std::string& name, bool checked) { return grid_.add_row(make(name, checked)); }
  std::string selected_name() const {
    return grid_.selected_row() ? grid_.selected_row()->item(0)->text() : "";
  }

  // Members are destroyed in reverse order, so the grid goes before its frame, and both before the
  // desktop.
  win::testing::TestDesktop desktop_;
  Frame frame_;
  Grid grid_;
  // Non-owning pointers to rows held by the grid; they dangle once their row is removed, so tests
  // that rebuild the rows must assign them again.
  GridRow* a_ = nullptr;
  GridRow* a1_ = nullptr;
  GridRow* a2_ = nullptr;
  GridRow* b_ = nullptr;
  GridRow* c_ = nullptr;
  std::vector<std::string> changes_;
};

// When text is set it wins and vk is ignored, so {0, "x"} types and {VK_DOWN} presses a key.
struct Step {
  int vk = 0;                  // a key, or
  const char* text = nullptr;  // characters typed
};

struct KeyCase {
  const char* name;
  int column;  // the selected column at the start (row: the first)
  std::vector<Step> steps;
  // This and check_row index the rows array in KeyTable, which must keep the order A, A1, A2, B,
  // C.
  int selected;  // the selected row afterwards: 0 A, 1 A1, 2 A2, 3 B, 4 C
  bool editing;
  int check_row;  // the row whose column-1 check is read: 0 A, 1 A1, 3 B, 4 C
  bool checked;
  const char* cell;  // text of (selected row, start column) afterwards, nullptr: not read
};

TEST_F(GridTest, RemovedRowsTakeTheirSubRowsAndTheSelectionWithThem) {
  grid_.select(a2_, 0);
  // The selected row itself is removed, so the selection becomes empty instead of moving to a
  // neighbour.
  grid_.remove_row(a2_);  // a sub-row
  EXPECT_EQ(a_->sub_rows().size(), 1u);
  EXPECT_EQ(grid_.selected_row(), nullptr);
  grid_.select(b_, 0);
  // A1 goes along with its parent, which leaves B and C.
  grid_.remove_row(a_);  // a top row with its remaining sub-row
  ASSERT_EQ(grid_.row_count(), 2);
  EXPECT_EQ(grid_.row(0), b_);
  EXPECT_EQ(grid_.selected_row(), b_);  // another row's selection stays
  // A null row is ignored; the count below stays at two.
  grid_.remove_row(nullptr);
  EXPECT_EQ(grid_.shown_rows().size(), 2u);
}

TEST_F(GridTest, KeyTable) {
  // Some results traced: after Left collapses A, Down lands on B, index 3. Backspace removes one
  // whole character, so "平面" leaves "平". The options cell starts empty, so the first Down takes
  // the first option and the second "生成新版"; further ones stop at "不上传". Tab stores the text and
  // leaves the next cell in edit, so editing stays true.
  const KeyCase cases[] = {
      {"down walks into sub-rows", 0, {{VK_DOWN}, {VK_DOWN}}, 2, false, 0, false, nullptr},
      {"left on a sub-row goes to its parent",
       0,
       {{VK_DOWN}, {VK_LEFT}},
       0,
       false,
       0,
       false,
       nullptr},
      {"left collapses, down skips the hidden",
       0,
       {{VK_LEFT}, {VK_DOWN}},
       3,
       false,
       0,
       false,
       nullptr},
      {"right expands again",
       0,
       {{VK_SUBTRACT}, {VK_RIGHT}, {VK_DOWN}},
       1,
       false,
       0,
       false,
       nullptr},
      {"end and home", 0, {{VK_END}}, 4, false, 0, false, nullptr},
      {"up stops at the top", 0, {{VK_UP}, {VK_UP}}, 0, false, 0, false, nullptr},
      {"space toggles a check cell", 1, {{VK_SPACE}}, 0, false, 0, true, nullptr},
      {"space twice on the sub-row",
       1,
       {{VK_DOWN}, {VK_SPACE}, {VK_SPACE}},
       1,
       false,
       1,
       false,
       nullptr},
      {"read-only check stays", 1, {{VK_END}, {VK_SPACE}}, 4, false, 4, false, nullptr},
      {"F2 edits, Enter keeps",
       0,
       {{VK_F2}, {0, "新"}, {VK_RETURN}},
       0,
       false,
       0,
       false,
       "总图.dwg新"},
      {"a typed character replaces",
       0,
       {{0, "平面"}, {VK_BACK}, {VK_RETURN}},
       0,
       false,
       0,
       false,
       "平"},
      {"Escape drops the edit", 0, {{0, "x"}, {VK_ESCAPE}}, 0, false, 0, false, "总图.dwg"},
      {"Enter starts an edit", 0, {{VK_RETURN}}, 0, true, 0, false, "总图.dwg"},
      {"Tab keeps and moves to the next changeable cell",
       0,
       {{VK_F2}, {0, "1"}, {VK_TAB}},
       0,
       true,
       0,
       false,
       "总图.dwg1"},
      {"options by Down",
       2,
       {{VK_F2}, {VK_DOWN}, {VK_DOWN}, {VK_RETURN}},
       0,
       false,
       0,
       false,
       "生成新版"},
      {"options stop at the last",
       2,
       {{VK_F2}, {VK_DOWN}, {VK_DOWN}, {VK_DOWN}, {VK_DOWN}, {VK_RETURN}},
       0,
       false,
       0,
       false,
       "不上传"},
      {"typing into options does nothing", 2, {{0, "abc"}}, 0, false, 0, false, ""},
      {"read-only text cell does not edit", 3, {{VK_F2}, {0, "x"}}, 0, false, 0, false, "待同步"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh rows keep a toggled check or stored text from leaking into the next case. The old row
    // pointers are invalid from here until reassigned; the columns stay.
    grid_.remove_all();
    a_ = add("总图.dwg", false);
    // A1 starts unchecked here, unlike in SetUp, so two presses of Space must bring it back to
    // false.
    a1_ = a_->add_sub_row(make("A1.dwg", false));
    a2_ = a_->add_sub_row(make("A2.dwg", false));
    b_ = add("说明.pdf", false);
    c_ = add("c.png", false);
    // Lets the read-only case press Space on C and find the check unchanged.
    c_->item(1)->set_allow_edit(false);
    grid_.select(a_, c.column);
    for (const auto& step : c.steps) {
      if (step.text)
        type_text(grid_.hwnd(), step.text);
      else
        press_key(grid_.hwnd(), step.vk);
    }
    GridRow* rows[] = {a_, a1_, a2_, b_, c_};
    EXPECT_EQ(grid_.selected_row(), rows[c.selected]);
    EXPECT_EQ(grid_.editing(), c.editing);
    EXPECT_EQ(rows[c.check_row]->item(1)->checked(), c.checked);
    if (c.cell) {
      // Read from A, where every case starts; the cases that give a text also end with A selected.
      EXPECT_EQ(a_->item(c.column)->text(), c.cell);
    }
  }
}

TEST_F(GridTest, MouseChecksEditsChoosesAndPaints) {
  int row = grid_.row_height();
  int top = grid_.header_height();
  // The expand box of the first row collapses it.
  click_at(grid_.hwnd(), Point{5, top + row / 2});
  // Five shown rows less the two sub-rows of A. The click at x = 5 falls inside the expand box,
  // which spans 3 to 12 px from the cell's left side.
  EXPECT_EQ(grid_.shown_rows().size(), 3u);
  click_at(grid_.hwnd(), Point{5, top + row / 2});
  ASSERT_EQ(grid_.shown_rows().size(), 5u);
  // A check cell of the second shown row (A1, checked) unchecks.
  Rect check = grid_.cell_rect(a1_, 1);
  click_at(grid_.hwnd(), Point{check.left + 20, check.top + 5});
  EXPECT_FALSE(a1_->item(1)->checked());
  // A click on the selected options cell opens the list; a click on an option takes it.
  Rect operation = grid_.cell_rect(b_, 2);
  // The first click merely selects the cell; the second, on the cell now selected, opens the list.
  click_at(grid_.hwnd(), Point{operation.left + 5, operation.top + 5});
  EXPECT_FALSE(grid_.drop_down_open());
  click_at(grid_.hwnd(), Point{operation.left + 5, operation.top + 5});
  EXPECT_TRUE(grid_.drop_down_open());
  // The list begins at the cell's bottom and gives each option one row height, so one row plus 3
  // px lands on the second option.
  click_at(grid_.hwnd(), Point{operation.left + 5, operation.bottom + row + 3});
  EXPECT_EQ(b_->item(2)->text(), "生成新版");
  EXPECT_FALSE(grid_.editing());
  // A double click edits the name.
  Rect name = grid_.cell_rect(c_, 0);
  double_click_at(grid_.hwnd(), Point{name.left + 40, name.top + 5});
  EXPECT_TRUE(grid_.editing());
  press_key(grid_.hwnd(), VK_ESCAPE);
  // Neither opening the list nor the edit dropped by Escape is reported as a change, so two
  // entries remain.
  EXPECT_THAT(changes_, ::testing::ElementsAre("check", "生成新版"));

  // Ensure-visible scrolls a small grid, expanding the parent of a hidden row.
  grid_.expand(a_, false);
  // Leaves room for the header and two rows. A2 is index 2 among the shown rows once A is
  // expanded, so index 1 must become the top for it to fit.
  grid_.move(Rect{0, 0, 760, top + 2 * row});
  grid_.ensure_visible(a2_);
  EXPECT_TRUE(a_->expanded());
  EXPECT_EQ(grid_.top_index(), 1);
  // Restores the size and scrolls back to A, so that the cells examined below lie within the
  // picture.
  grid_.move(Rect{0, 0, 760, 260});
  grid_.ensure_visible(a_);

  // Painting: the red status text and the owner-drawn green bar are there.
  Image picture = render_window(frame_.hwnd());
  // The grid sits at the frame's origin, so its cell rectangles serve directly as picture
  // coordinates. One line at mid-height is enough, as the bar leaves out just 4 px above and
  // below.
  Rect progress = grid_.cell_rect(b_, 4);
  bool green = false;
  for (int x = progress.left; x < progress.right; ++x)
    green = green || picture.pixel(x, progress.top + row / 2) == rgb(0, 128, 0);
  EXPECT_TRUE(green);
  Rect status = grid_.cell_rect(b_, 3);
  bool red = false;
  // Smoothed text may blend with the background, so a reddish range is accepted instead of the
  // exact colour required of the bar.
  for (int y = status.top; y < status.bottom; ++y)
    for (int x = status.left; x < status.left + 60; ++x)
      red = red || (red_of(picture.pixel(x, y)) > 200 && green_of(picture.pixel(x, y)) < 80);
  EXPECT_TRUE(red);
  ASSERT_TRUE(picture.save_png(desktop_.folder() / "grid.png").ok());
  // Without the variable no copy is made, and a failure to write it does not fail the test.
  if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
    // A copy for people to look at; the test's own picture is checked above.
    (void)picture.save_png(std::filesystem::path(keep) / "grid.png");
}

// The parent of a grid that keeps the end-of-edit notices it gets.
class EndLog : public Window {
 public:
  // Holds copies, so the entries can be read after the message that brought them has returned.
  std::vector<GridEditEnd> ends;

 protected:
  // For this message lparam carries a pointer to a GridEditEnd. The message still goes on to the
  // base class.
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override {
    if (message == kMsgGridEndInPlaceEdit)
      ends.push_back(*reinterpret_cast<const GridEditEnd*>(lparam));
    return Window::window_proc(message, wparam, lparam);
  }
};

TEST_F(GridTest, EditBoxCaretEndNoticesAndTheMoveRoutine) {
  // Declared before the grid so that it is destroyed after it and can receive notices for the
  // grid's whole life.
  EndLog parent;
  ASSERT_TRUE(
      parent.create(win::CreateParams{"Log", "", win::WS_POPUP, 0, 0, 0, Rect{0, 0, 400, 200}})
          .ok());
  Grid grid;
  ASSERT_TRUE(
      grid.create_control("GridCtrl", "", win::WS_VISIBLE, Rect{0, 0, 400, 200}, parent.hwnd(), 5)
          .ok());
  grid.insert_column(0, "a", 100);
  grid.insert_column(1, "b", 100);
  grid.insert_column(2, "hidden", 100);
  grid.set_column_hidden(2, true);
  for (const char* text : {"一二三", "xyz"}) {
    auto row = grid.create_row(3);
    row->item(0)->set_text(text);
    row->item(1)->set_text(text);
    grid.add_row(std::move(row));
  }
  grid.select(grid.row(0), 0);
  // F2 leaves the caret at the end; Shift extends, a character replaces the selection.
  press_key(grid.hwnd(), VK_F2);
  // Offset 3 is the end of "一二三", counted in characters and not in bytes.
  EXPECT_EQ(grid.edit_sel_start(), 3);
  press_key(grid.hwnd(), VK_LEFT, Modifier::kShift);
  press_key(grid.hwnd(), VK_LEFT, Modifier::kShift);
  // The anchor stays at 3 while the start moves left twice, which selects "二三".
  EXPECT_EQ(grid.edit_sel_start(), 1);
  EXPECT_EQ(grid.edit_sel_end(), 3);
  // Replaces the selection, giving "一四"; Home and Delete then remove "一".
  type_text(grid.hwnd(), "四");
  press_key(grid.hwnd(), VK_HOME);
  press_key(grid.hwnd(), VK_DELETE);
  EXPECT_EQ(grid.edit_text(), "四");
  press_key(grid.hwnd(), VK_END);
  press_key(grid.hwnd(), VK_BACK);
  EXPECT_EQ(grid.edit_text(), "");
  type_text(grid.hwnd(), "五");
  press_key(grid.hwnd(), VK_F4);  // a cell without options: F4 ends the edit
  EXPECT_FALSE(grid.editing());
  EXPECT_EQ(grid.row(0)->item(0)->text(), "五");
  press_key(grid.hwnd(), VK_RETURN);  // Enter starts an edit, Escape ends it
  press_key(grid.hwnd(), VK_ESCAPE);
  // One notice per finished edit: the first ended by F4, the second by Escape.
  ASSERT_EQ(parent.ends.size(), 2u);
  EXPECT_EQ(parent.ends[0].reason, kGridEndF4);
  EXPECT_EQ(parent.ends[0].row, grid.row(0));
  EXPECT_EQ(parent.ends[1].reason, kGridEndEscape);
  // The move routine over the shown cells (the hidden column is passed over).
  struct Move {
    GridMove move;
    bool moved;
    int row;
    int column;
  };
  // Each move starts where the previous one ended, so the order of the entries matters. Next goes
  // from (0, 1) to (1, 0) and stops at (1, 1), Previous crosses back the same way, and false means
  // the selection stayed put. Column 2 is hidden and never reached.
  const Move moves[] = {
      {GridMove::kLeft, false, 0, 0},  {GridMove::kNext, true, 0, 1},
      {GridMove::kNext, true, 1, 0},   {GridMove::kEnd, true, 1, 1},
      {GridMove::kNext, false, 1, 1},  {GridMove::kDown, false, 1, 1},
      {GridMove::kHome, true, 1, 0},   {GridMove::kPrevious, true, 0, 1},
      {GridMove::kUp, false, 0, 1},    {GridMove::kDown, true, 1, 1},
      {GridMove::kRight, false, 1, 1},
  };
  grid.select(grid.row(0), 0);
  for (const auto& m : moves) {
    SCOPED_TRACE(static_cast<int>(m.move));
    EXPECT_EQ(grid.move_selection(m.move), m.moved);
    EXPECT_EQ(grid.selected_row(), grid.row(m.row));
    EXPECT_EQ(grid.selected_column(), m.column);
  }
  // The reasons combine as flags: Tab with Shift goes backwards, while Enter asks for no move at
  // all.
  EXPECT_EQ(Grid::move_for_end_reason(kGridEndTab | kGridEndShift), GridMove::kPrevious);
  EXPECT_EQ(Grid::move_for_end_reason(kGridEndEnter), std::nullopt);
  // A row header moves the cells right.
  grid.set_row_header_width(30);
  // 30 px of row header plus the 100 px of column 0.
  EXPECT_EQ(grid.cell_rect(grid.row(0), 1).left, 130);
}

TEST(GridImageListTest, SplitsAStripAndClearsTheMask) {
  Image strip(28 * 16, 16, rgb(255, 0, 255));
  // x = 4 * 16 + 3 = 67 falls in icon 4 at its own pixel (3, 3); the rest of the strip is mask
  // colour.
  strip.set_pixel(4 * 16 + 3, 3, rgb(0, 0, 255));
  auto icons = split_image_list(strip, 16, rgb(255, 0, 255));
  ASSERT_EQ(icons.size(), 28u);
  EXPECT_EQ(icons[4].pixel(3, 3), rgb(0, 0, 255));
  // A pixel in the mask colour must come out fully transparent.
  EXPECT_EQ(icons[4].alpha(0, 0), 0);
}

}  // namespace
}  // namespace platform::ui
