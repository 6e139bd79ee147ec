/*
 * Drives the spreadsheet-like grid with simulated keys inside a real dialog and checks where the
 * selection, the caret and the texts end up. The grid posts its end-of-edit notice to itself, so
 * the tests pump the message queue after keys that may end an edit; only then has the grid moved
 * and opened the next editor. One table covers the key sequences, and a second test covers change
 * notices, geometry and colours. The owner dialog counts any end notice that leaks to it, and both
 * tests require zero.
 */
#include "cadplugin/tools/easy_input/easy_input_grid_ctrl.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/windows/render.h"
#include "platform/win/test_desktop.h"

namespace {

namespace ui = platform::ui;
namespace win = platform::win;

// The dialog that holds the grid; counts every end-of-edit notice that reaches it.
class Owner : public ui::Dialog {
 public:
  using ui::Dialog::Dialog;
  // Stays at 0 as long as the grid posts the notice to its own window instead of its parent.
  int end_notices = 0;

 protected:
  ui::LResult window_proc(ui::Uint message, ui::WParam wparam, ui::LParam lparam) override {
    if (message == ui::kMsgGridEndInPlaceEdit)
      ++end_notices;
    return ui::Dialog::window_proc(message, wparam, lparam);
  }
};

// Dispatches whatever is queued and returns when the queue is empty, including messages posted
// while it runs. Without it the posted notice would lie unread and the selection would still be on
// the old cell.
void Pump() {
  win::Msg msg;
  while (win::peek_message(&msg, win::PM_REMOVE))
    win::dispatch_message(msg);
}

// One step of a sequence. When text is set, vk and modifier are ignored; the shift in entries such
// as {0, shift, "B-01"} only fills the position.
struct Key {
  int vk = 0;
  ui::Modifier modifier = ui::Modifier::kNone;
  const char* text = nullptr;  // typed instead of a key
};

// A start cell, the keys, and the state expected afterwards. The cell read at the end is given
// separately, because it is often the one that was left rather than the one now selected.
struct Case {
  const char* name;
  int row;
  int column;
  std::vector<Key> keys;
  int to_row;
  int to_column;
  bool editing;
  int sel_start;  // of the edit, when editing
  int sel_end;
  int cell_row;  // a cell read afterwards, and its text
  int cell_column;
  const char* cell;
};

// Members are destroyed in reverse order, so the grid goes before the dialog that is its parent
// window, and the dialog before the test desktop.
class EasyInputGridCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::DialogTemplate page;
    page.caption = "图纸目录";
    page.style = win::WS_POPUP | win::WS_CAPTION;
    page.rect = ui::DluRect{0, 0, 260, 120};
    owner_ = std::make_unique<Owner>(page);
    ASSERT_TRUE(owner_->create_modeless().ok());
    owner_->show(true);
    ASSERT_TRUE(grid_
                    .Create(win::WS_CHILD | win::WS_VISIBLE | ui::WS_BORDER,
                            ui::Rect{6, 6, 386, 186}, owner_->hwnd(), 191)
                    .ok());
    grid_.set_font(owner_->font());
    grid_.insert_column(0, "图号", 90);
    grid_.insert_column(1, "图名", 150);
    grid_.insert_column(2, "比例", 100);
    // Records the cell's new text at each change, which lets a test see both the number and the
    // order of changes.
    grid_.set_change_handler([this](ui::GridItem& item) { changes_.push_back(item.text()); });
  }
  // Rebuilds the three rows so that no case sees texts typed by an earlier one. A case may leave
  // its editor open; remove_all then empties the grid while that edit is still running.
  void Fill() {
    grid_.remove_all();
    const char* texts[3][3] = {
        {"A-01", "平面", "1:100"}, {"A-02", "立面", "1:50"}, {"A-03", "剖面", "1:20"}};
    for (auto& row : texts) {
      auto made = grid_.create_row(grid_.column_count());
      for (int c = 0; c < 3; ++c)
        made->item(c)->set_text(row[c]);
      grid_.add_row(std::move(made));
    }
  }
  // Translates the selected row pointer into its position among the shown rows, or -1 when none of
  // them is selected.
  int SelectedRow() {
    auto rows = grid_.shown_rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == grid_.selected_row())
        return static_cast<int>(i);
    return -1;
  }

  win::testing::TestDesktop desktop_;
  std::unique_ptr<Owner> owner_;
  CEasyInputGridCtrl grid_;
  std::vector<std::string> changes_;
};

TEST_F(EasyInputGridCtrlTest, KeySequences) {
  using ui::Modifier;
  const Modifier shift = Modifier::kShift;
  // Selection positions count characters, not bytes: "平面" is selected from 0 to 2. "Left inside
  // the text" runs as follows: F2 selects 0 to 4, Right collapses the selection to 4, Left moves
  // the caret to 3. For Home from column 2, the first press collapses the selection to 0 and the
  // second leaves for column 0, where "A-01" opens selected from 0 to 4.
  const Case cases[] = {
      {"F2 opens the editor with the whole text selected",
       0,
       0,
       {{ui::VK_F2}},
       0,
       0,
       true,
       0,
       4,
       0,
       0,
       "A-01"},
      {"typing replaces, Enter goes down with the next text selected",
       0,
       0,
       {{ui::VK_F2}, {0, shift, "B-01"}, {ui::VK_RETURN}},
       1,
       0,
       true,
       0,
       4,
       0,
       0,
       "B-01"},
      {"Enter in the last row edits the same cell again",
       2,
       1,
       {{ui::VK_F2}, {0, shift, "x"}, {ui::VK_RETURN}},
       2,
       1,
       true,
       0,
       1,
       2,
       1,
       "x"},
      {"Tab at a row's end goes on at the next row's first cell",
       0,
       2,
       {{ui::VK_F2}, {ui::VK_TAB}},
       1,
       0,
       true,
       0,
       4,
       0,
       2,
       "1:100"},
      {"Shift+Tab at a row's start goes to the last cell of the row above",
       1,
       0,
       {{ui::VK_F2}, {ui::VK_TAB, shift}},
       0,
       2,
       true,
       0,
       5,
       1,
       0,
       "A-02"},
      {"Tab in the last cell stays there",
       2,
       2,
       {{ui::VK_F2}, {ui::VK_TAB}},
       2,
       2,
       true,
       0,
       4,
       2,
       2,
       "1:20"},
      {"Shift+Tab in the first cell stays there",
       0,
       0,
       {{ui::VK_F2}, {ui::VK_TAB, shift}},
       0,
       0,
       true,
       0,
       4,
       0,
       0,
       "A-01"},
      {"Right with a selection collapses it to the end",
       0,
       0,
       {{ui::VK_F2}, {ui::VK_RIGHT}},
       0,
       0,
       true,
       4,
       4,
       0,
       0,
       "A-01"},
      {"Left with a selection collapses it to the start",
       0,
       0,
       {{ui::VK_F2}, {ui::VK_LEFT}},
       0,
       0,
       true,
       0,
       0,
       0,
       0,
       "A-01"},
      {"Left inside the text moves the caret",
       0,
       0,
       {{ui::VK_F2}, {ui::VK_RIGHT}, {ui::VK_LEFT}},
       0,
       0,
       true,
       3,
       3,
       0,
       0,
       "A-01"},
      {"Right at the end of the text leaves the cell",
       0,
       0,
       {{ui::VK_F2}, {ui::VK_RIGHT}, {ui::VK_RIGHT}},
       0,
       1,
       true,
       0,
       2,
       0,
       0,
       "A-01"},
      {"Home at the start of the text goes to the row's first cell",
       0,
       2,
       {{ui::VK_F2}, {ui::VK_HOME}, {ui::VK_HOME}},
       0,
       0,
       true,
       0,
       4,
       0,
       2,
       "1:100"},
      {"End at the end of the text goes to the row's last cell",
       0,
       0,
       {{ui::VK_F2}, {ui::VK_END}, {ui::VK_END}},
       0,
       2,
       true,
       0,
       5,
       0,
       0,
       "A-01"},
      {"Shift extends the selection inside the cell",
       0,
       0,
       {{ui::VK_F2}, {ui::VK_RIGHT}, {ui::VK_LEFT, shift}, {ui::VK_LEFT, shift}},
       0,
       0,
       true,
       2,
       4,
       0,
       0,
       "A-01"},
      {"Shift+Home from the end selects back to the start",
       0,
       0,
       {{ui::VK_F2}, {ui::VK_END}, {ui::VK_HOME, shift}},
       0,
       0,
       true,
       0,
       4,
       0,
       0,
       "A-01"},
      {"Up leaves the cell", 1, 1, {{ui::VK_F2}, {ui::VK_UP}}, 0, 1, true, 0, 2, 1, 1, "立面"},
      {"Down leaves the cell keeping what was typed",
       0,
       0,
       {{ui::VK_F2}, {0, shift, "新"}, {ui::VK_DOWN}},
       1,
       0,
       true,
       0,
       4,
       0,
       0,
       "新"},
      {"Up in the first row stays and edits again",
       0,
       1,
       {{ui::VK_F2}, {ui::VK_UP}},
       0,
       1,
       true,
       0,
       2,
       0,
       1,
       "平面"},
      {"Left in the first column stays and edits again",
       0,
       0,
       {{ui::VK_F2}, {ui::VK_LEFT}, {ui::VK_LEFT}},
       0,
       0,
       true,
       0,
       4,
       0,
       0,
       "A-01"},
      {"Escape drops the edit and starts nothing",
       1,
       1,
       {{ui::VK_F2}, {0, shift, "zz"}, {ui::VK_ESCAPE}},
       1,
       1,
       false,
       0,
       0,
       1,
       1,
       "立面"},
      {"a typed character starts an edit that replaces the text",
       1,
       2,
       {{0, shift, "1:5"}, {ui::VK_RETURN}},
       2,
       2,
       true,
       0,
       4,
       1,
       2,
       "1:5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fill();
    // Selecting the cell starts no edit; the first key of the case does that.
    grid_.select(grid_.row(c.row), c.column);
    for (const auto& key : c.keys) {
      if (key.text)
        ui::type_text(grid_.hwnd(), key.text);
      else
        ui::press_key(grid_.hwnd(), key.vk, key.modifier);
      // Pumping after each key, not once at the end, lets the next key meet the editor that the
      // previous one caused to open.
      Pump();
    }
    EXPECT_EQ(SelectedRow(), c.to_row);
    EXPECT_EQ(grid_.selected_column(), c.to_column);
    EXPECT_EQ(grid_.editing(), c.editing);
    // Without an open editor there is no caret to compare, so the zeros in the Escape case are not
    // checked.
    if (c.editing) {
      EXPECT_EQ(grid_.edit_sel_start(), c.sel_start);
      EXPECT_EQ(grid_.edit_sel_end(), c.sel_end);
    }
    EXPECT_EQ(grid_.row(c.cell_row)->item(c.cell_column)->text(), c.cell);
  }
  // The counter is never reset, so this one check covers all the cases above.
  EXPECT_EQ(owner_->end_notices, 0);
}

TEST_F(EasyInputGridCtrlTest, TheOwnerSeesChangesButNoEndOfEditNotice) {
  Fill();
  grid_.select(grid_.row(0), 1);
  ui::press_key(grid_.hwnd(), ui::VK_F2);
  ui::type_text(grid_.hwnd(), "总平面");
  ui::press_key(grid_.hwnd(), ui::VK_RETURN);
  Pump();
  // No F2 is needed here: Enter has already moved to row 1 and opened its editor with the old text
  // selected, so the typing replaces it.
  ui::type_text(grid_.hwnd(), "北立面");
  ui::press_key(grid_.hwnd(), ui::VK_RETURN);
  Pump();
  // The second Enter opened an editor in row 2, but nothing was typed there, so only two changes
  // are recorded.
  EXPECT_EQ(changes_, (std::vector<std::string>{"总平面", "北立面"}));
  EXPECT_EQ(owner_->end_notices, 0);
  EXPECT_EQ(grid_.row(1)->item(1)->text(), "北立面");
  // The edit in row 2 is still open, so the last finished one is that of row 1.
  EXPECT_EQ(grid_.last_edit_end().reason, ui::kGridEndEnter);

  // The rows are 5 pixels taller than the kit's, after a 30-pixel row header.
  EXPECT_EQ(grid_.row_height(), grid_.font().height_px + 8 + 5);
  // Column 0 starts right after the row header, whose width is kRowHeaderPx.
  EXPECT_EQ(grid_.cell_rect(grid_.row(0), 0).left, 30);
  // The first row begins directly below the column header, with no gap.
  EXPECT_EQ(grid_.cell_rect(grid_.row(0), 0).top, grid_.header_height());
  ui::Image image = ui::render_window(owner_->hwnd());
  ASSERT_TRUE(image.save_png(desktop_.folder() / "easy_input_grid.png").ok());
  if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
    // Only a copy for whoever asked for the pictures: no check reads it.
    (void)image.save_png(std::filesystem::path(keep) / "easy_input_grid.png");
  // The row header's face at the left of the first row.
  ui::Rect first = grid_.cell_rect(grid_.row(0), 0);
  // The grid starts at x = 6 and its row header is 30 wide, so x = 9 falls inside the header,
  // clear of the border.
  EXPECT_EQ(image.pixel(6 + 3, 24 + 6 + first.top + 2), EasyInputGridColours().header);
}

}  // namespace
