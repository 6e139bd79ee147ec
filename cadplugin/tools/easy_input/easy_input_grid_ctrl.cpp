/*
 * Chains one cell edit to the next. The key hooks decide whether a key belongs to the edit box or
 * ends the edit; the end is posted to the grid's own window, and window_proc later turns that
 * message into a move of the selection and a simulated F2. That F2 goes through the normal start
 * of an edit, where edit_start_selection selects the whole text.
 */
#include "cadplugin/tools/easy_input/easy_input_grid_ctrl.h"

#include <algorithm>

namespace ui = platform::ui;
namespace win = platform::win;

ui::GridColours EasyInputGridColours() {
  ui::GridColours colours;
  colours.background = ui::rgb(255, 255, 255);
  colours.header = ui::rgb(222, 230, 240);
  colours.header_text = ui::rgb(30, 40, 60);
  colours.lines = ui::rgb(190, 202, 218);
  colours.selection = ui::rgb(51, 153, 255);
  colours.selected_row = ui::rgb(232, 239, 248);
  colours.selected_text = ui::rgb(255, 255, 255);
  return colours;
}

platform::Result<void> CEasyInputGridCtrl::Create(ui::Uint style, const ui::Rect& rect,
                                                  ui::Hwnd parent, int id) {
  return create_control("GridCtrl", "", style, rect, parent, id);
}

int CEasyInputGridCtrl::OnCreate() {
  set_row_header_width(kRowHeaderPx);
  set_colours(EasyInputGridColours());
  return 0;
}

// Up and Down must stay with an open drop-down list, otherwise its entries could not be walked
// through with the keyboard.
bool CEasyInputGridCtrl::is_edit_end_key(int vk) const {
  switch (vk) {
    case ui::VK_TAB:
    case ui::VK_HOME:
    case ui::VK_END:
    case ui::VK_LEFT:
    case ui::VK_RIGHT:
      return true;
    case ui::VK_UP:
    case ui::VK_DOWN:
      return !drop_down_open();
    default:
      return Grid::is_edit_end_key(vk);
  }
}

// Decides who gets a caret key. With "A-01" fully selected, start is 0 and end is 4: the first
// Right only puts the caret at 4 and is consumed; at the second, start equals the length and the
// key goes to the grid, which leaves the cell.
ui::GridEditKey CEasyInputGridCtrl::handle_edit_key(int vk) {
  bool toward_end = vk == ui::VK_RIGHT || vk == ui::VK_END;
  bool toward_start = vk == ui::VK_LEFT || vk == ui::VK_HOME;
  ui::GridRow* current = selected_row();
  ui::GridItem* item = current ? current->item(selected_column()) : nullptr;
  // Only a cell edited in an edit box; one with options is the kit's.
  if ((!toward_end && !toward_start) || !item || !item->options().empty())
    return Grid::handle_edit_key(vk);
  // Shift extends the selection, so the edit box keeps the key even at the text's edge.
  if (ui::key_down(ui::VK_SHIFT))
    return ui::GridEditKey::kEditBox;
  int start = edit_sel_start();
  int end = edit_sel_end();
  int length = edit_length();
  if (toward_end) {
    if (start != end) {
      set_edit_sel(length, length);
      return ui::GridEditKey::kConsumed;
    }
    return start < length ? ui::GridEditKey::kEditBox : ui::GridEditKey::kGrid;
  }
  if (start != end) {
    set_edit_sel(0, 0);
    return ui::GridEditKey::kConsumed;
  }
  return start > 0 ? ui::GridEditKey::kEditBox : ui::GridEditKey::kGrid;
}

std::pair<int, int> CEasyInputGridCtrl::edit_start_selection(ui::Uint reason, int length) const {
  if (reason == ui::kGridStartByF2 || reason == ui::kGridStartByF4)
    return {0, length};
  return Grid::edit_start_selection(reason, length);
}

void CEasyInputGridCtrl::notify_edit_ended(const ui::GridEditEnd& end) {
  // The record is the kit's own and lives until the next edit ends.
  (void)win::post_message(hwnd(), ui::kMsgGridEndInPlaceEdit, static_cast<ui::WParam>(id()),
                          reinterpret_cast<ui::LParam>(&end));  // to this live grid: taken
}

void CEasyInputGridCtrl::OnEndInplaceEdit(const ui::GridEditEnd& end) {
  if (end.reason & ui::kGridEndEnter) {
    MoveDownAndEdit(end);
    return;
  }
  auto move = move_for_end_reason(end.reason);
  // An end that implies no move, such as Escape, must not open another edit.
  if (!move)
    return;
  move_selection(*move);
  StartEditIfIdle();
}

void CEasyInputGridCtrl::MoveDownAndEdit(const ui::GridEditEnd& end) {
  auto rows = shown_rows();
  // The search starts from the row whose edit ended, not from the current selection. If that row
  // is no longer shown, the selection stays as it is.
  auto at = std::find(rows.begin(), rows.end(), end.row);
  if (at != rows.end() && at + 1 != rows.end())
    select(*(at + 1), end.column);
  // In the last row the same cell is edited again.
  StartEditIfIdle();
}

// The guard covers a grid left without a selected row and an edit that has already been started by
// the time the posted notice arrives.
void CEasyInputGridCtrl::StartEditIfIdle() {
  if (selected_row() && !editing())
    send(win::WM_KEYDOWN, ui::VK_F2, 0);
}

ui::LResult CEasyInputGridCtrl::window_proc(ui::Uint message, ui::WParam wparam,
                                            ui::LParam lparam) {
  switch (message) {
    case win::WM_CREATE:
      // The base must set itself up before OnCreate changes widths and colours. Returning -1 from
      // WM_CREATE makes Windows abandon the window.
      if (Grid::window_proc(message, wparam, lparam) == -1)
        return -1;
      return OnCreate();
    case ui::kMsgGridEndInPlaceEdit:
      OnEndInplaceEdit(*reinterpret_cast<const ui::GridEditEnd*>(lparam));
      return 0;
    default:
      return Grid::window_proc(message, wparam, lparam);
  }
}
