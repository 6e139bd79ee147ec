// The grid's in-place edit box (caret, selection, keys), how an edit ends by a key, and
// the move routine.
#include <algorithm>

#include "platform/ui/dialogs/grid.h"

namespace platform::ui {

// Counts characters, not bytes, and so do the selection fields: "确定" has length 2 though it takes
// 6 bytes in UTF-8.
int Grid::edit_length() const {
  return static_cast<int>(to_u32(edit_text_).size());
}

// The start becomes the anchor that Shift selection grows from, and the end is the caret; they may
// come in either order, so (5, 2) selects 2 to 5 with the anchor at 5. Both are clamped to the
// current text, so edit_text_ must be updated before this call.
void Grid::set_edit_sel(int start, int end) {
  int length = edit_length();
  edit_anchor_ = std::clamp(start, 0, length);
  int caret = std::clamp(end, 0, length);
  edit_sel_start_ = std::min(edit_anchor_, caret);
  edit_sel_end_ = std::max(edit_anchor_, caret);
  invalidate();
}

void Grid::type_into_edit(char32_t c) {
  std::u32string text = to_u32(edit_text_);
  // Replaces the selection, or inserts when it is empty: in "abc" with 1 to 2 selected, X gives
  // "aXc" and the caret goes to 2.
  text.replace(edit_sel_start_, edit_sel_end_ - edit_sel_start_, 1, c);
  edit_text_ = to_utf8(text);
  set_edit_sel(edit_sel_start_ + 1, edit_sel_start_ + 1);
}

std::pair<int, int> Grid::edit_start_selection(Uint reason, int length) const {
  if (reason == kGridStartByChar)
    return {0, length};
  return {length, length};
}

bool Grid::is_edit_end_key(int vk) const {
  switch (vk) {
    case VK_RETURN:
      // With Shift or Ctrl held, Enter does not end the edit and edit_key() passes it to
      // edit_box_key().
      return !key_down(VK_SHIFT) && !key_down(VK_CONTROL);
    case VK_ESCAPE:
    case VK_TAB:
      return true;
    case VK_F4:
      // In a cell with options F4 is left to edit_box_key(), which opens or closes the list.
      return edit_item_ && edit_item_->options().empty();
    default:
      return false;
  }
}

GridEditKey Grid::handle_edit_key(int) {
  return GridEditKey::kGrid;
}

void Grid::edit_box_key(int vk) {
  const auto& options = edit_item_->options();
  if (!options.empty()) {
    if (vk == VK_F4) {
      drop_down_ = !drop_down_;
      invalidate();
    } else if (vk == VK_UP || vk == VK_DOWN) {
      auto at = std::find(options.begin(), options.end(), edit_text_);
      int index = at == options.end() ? -1 : static_cast<int>(at - options.begin());
      // Stops at both ends without wrapping. A text that is not among the options has index -1, so
      // Down and Up both choose the first one.
      index = std::clamp(index + (vk == VK_DOWN ? 1 : -1), 0, static_cast<int>(options.size()) - 1);
      edit_text_ = options[index];
      set_edit_sel(edit_length(), edit_length());
    }
    // Cells with options end here for other keys too, so their text cannot be edited freely.
    return;
  }
  int length = edit_length();
  if (vk == VK_BACK || vk == VK_DELETE) {
    std::u32string text = to_u32(edit_text_);
    int from = edit_sel_start_;
    int to = edit_sel_end_;
    // Without a selection the range grows by one character: in "abcd" with the caret at 2,
    // Backspace erases 1 to 2 and leaves "acd", Delete erases 2 to 3 and leaves "abd". At the edge
    // of the text nothing is erased.
    if (from == to) {
      if (vk == VK_BACK && from > 0)
        --from;
      else if (vk == VK_DELETE && to < length)
        ++to;
    }
    text.erase(from, to - from);
    edit_text_ = to_utf8(text);
    set_edit_sel(from, from);
    return;
  }
  // The caret is the end of the selection that is not the anchor. With anchor 3 and selection 1 to
  // 3, the end equals the anchor, so movement starts from 1.
  std::optional<int> moved =
      caret_after_key(vk, edit_sel_end_ != edit_anchor_ ? edit_sel_end_ : edit_sel_start_, length);
  if (!moved)
    return;
  int caret = *moved;
  if (key_down(VK_SHIFT)) {
    // Sets the range directly, as set_edit_sel() would move the anchor. With anchor 3, moving the
    // caret from 1 to 0 makes the selection 0 to 3.
    edit_sel_start_ = std::min(edit_anchor_, caret);
    edit_sel_end_ = std::max(edit_anchor_, caret);
    invalidate();
  } else {
    set_edit_sel(caret, caret);
  }
}

// Ends the edit, then tells the parent, then lets the grid go on, in that order. The arrows, Home
// and End arrive here only when a derived grid accepts them in is_edit_end_key(); a key without a
// reason of its own gives kGridEndNone and keeps the value.
void Grid::end_edit_by_key(int vk) {
  Uint reason = kGridEndNone;
  switch (vk) {
    case VK_RETURN:
      reason = kGridEndEnter;
      break;
    case VK_ESCAPE:
      reason = kGridEndEscape;
      break;
    case VK_TAB:
      reason = kGridEndTab | (key_down(VK_SHIFT) ? kGridEndShift : 0);
      break;
    case VK_LEFT:
      reason = kGridEndLeft;
      break;
    case VK_RIGHT:
      reason = kGridEndRight;
      break;
    case VK_UP:
      reason = kGridEndUp;
      break;
    case VK_DOWN:
      reason = kGridEndDown;
      break;
    case VK_HOME:
      reason = kGridEndHome;
      break;
    case VK_END:
      reason = kGridEndEnd;
      break;
    case VK_F4:
      reason = kGridEndF4;
      break;
    default:
      break;
  }
  // Filled in before end_edit(), which clears edit_item_.
  GridEditEnd end{edit_item_, selected_, selected_column_, reason};
  end_edit(reason != kGridEndEscape);
  // Stored in the member because the message carries its address, which has to outlast this call.
  last_end_ = end;
  notify_edit_ended(last_end_);
  continue_after_edit(last_end_);
}

void Grid::notify_edit_ended(const GridEditEnd& end) {
  win::send_message(win::get_parent(hwnd()), kMsgGridEndInPlaceEdit, static_cast<WParam>(id()),
                    reinterpret_cast<LParam>(&end));
}

void Grid::continue_after_edit(const GridEditEnd& end) {
  // An exact comparison, so Shift+Tab (0x0040 with 0x0080, 0x00C0) does not start the next edit.
  if (end.reason != kGridEndTab)
    return;
  int column = selected_column_;
  if (next_editable(&column))
    start_edit(selected_, column, kGridStartByCode);
}

std::optional<GridMove> Grid::move_for_end_reason(Uint reason) {
  // Tab is tested as a bit first, since combined with Shift it would match no case of the switch
  // below.
  if (reason & kGridEndTab)
    return (reason & kGridEndShift) ? GridMove::kPrevious : GridMove::kNext;
  switch (reason) {
    case kGridEndLeft:
      return GridMove::kLeft;
    case kGridEndRight:
      return GridMove::kRight;
    case kGridEndUp:
      return GridMove::kUp;
    case kGridEndDown:
      return GridMove::kDown;
    case kGridEndHome:
      return GridMove::kHome;
    case kGridEndEnd:
      return GridMove::kEnd;
    default:
      return std::nullopt;
  }
}

// Moves by position among the visible columns, then maps back to real indexes. With column 1 of
// three hidden, column 2 is position 1, so kNext from there goes to column 0 of the next row.
// Returns false when the move would stay on the same cell.
bool Grid::move_selection(GridMove move) {
  auto rows = shown_rows();
  std::vector<int> shown_columns;
  for (int c = 0; c < column_count(); ++c)
    if (!columns_[c].hidden)
      shown_columns.push_back(c);
  if (rows.empty() || shown_columns.empty() || !selected_)
    return false;
  int last_row = static_cast<int>(rows.size()) - 1;
  int last_column = static_cast<int>(shown_columns.size()) - 1;
  int r = std::max(0, index_of(selected_));
  auto found = std::find(shown_columns.begin(), shown_columns.end(), selected_column_);
  // A selected column that is hidden counts as the first visible one.
  int c = found == shown_columns.end() ? 0 : static_cast<int>(found - shown_columns.begin());
  int to_r = r;
  int to_c = c;
  switch (move) {
    case GridMove::kLeft:
      to_c = std::max(0, c - 1);
      break;
    case GridMove::kRight:
      to_c = std::min(last_column, c + 1);
      break;
    case GridMove::kUp:
      to_r = std::max(0, r - 1);
      break;
    case GridMove::kDown:
      to_r = std::min(last_row, r + 1);
      break;
    case GridMove::kNext:
      if (c < last_column)
        to_c = c + 1;
      else if (r < last_row)
        to_r = r + 1, to_c = 0;
      break;
    case GridMove::kPrevious:
      if (c > 0)
        to_c = c - 1;
      else if (r > 0)
        to_r = r - 1, to_c = last_column;
      break;
    case GridMove::kHome:
      to_c = 0;
      break;
    case GridMove::kEnd:
      to_c = last_column;
      break;
  }
  if (to_r == r && to_c == c)
    return false;
  // An edit still running is kept and ended by select().
  select(rows[to_r], shown_columns[to_c]);
  ensure_visible(selected_);
  return true;
}

void Grid::set_row_header_width(int width_px) {
  // A negative width counts as no row header; column_left() and column_at() start from this value.
  row_header_px_ = std::max(0, width_px);
  invalidate();
}

void Grid::set_colours(const GridColours& colours) {
  colours_ = colours;
  invalidate();
}

}  // namespace platform::ui
