/*
 * Keeps a tree of rows, flattens it into the list of shown rows, and turns keys, clicks and wheel
 * turns into selection, scrolling and cell edits. Input enters through window_proc(), which hands
 * it to key() or click(); these work on indexes into shown_rows(). An edit runs on a copy,
 * edit_text_, while edit_item_ is set, and end_edit() writes the copy back and reports the change.
 * Rows own their items and sub-rows, but selected_ and edit_item_ are plain pointers into that
 * tree, so they must be cleared when their rows go.
 */
#include "platform/ui/dialogs/grid.h"

#include <algorithm>
#include <cstdlib>

namespace platform::ui {

// GridItem and GridRow

std::unique_ptr<GridItem> GridItem::make_check(bool checked) {
  auto item = std::make_unique<GridItem>();
  item->is_check_ = true;
  item->checked_ = checked;
  return item;
}

void GridItem::set_text(std::string text) {
  text_ = std::move(text);
  if (row_ && row_->grid())
    row_->grid()->invalidate();
}

// Reads the leading decimal number of the text: "12abc" gives 12, text without a number gives 0,
// and a value out of range is held at the limit of long long.
long long GridItem::int_value() const {
  return std::strtoll(text_.c_str(), nullptr, 10);
}

void GridItem::set_checked(bool checked) {
  checked_ = checked;
  if (row_ && row_->grid())
    row_->grid()->invalidate();
}

GridRow::GridRow(int columns) {
  for (int c = 0; c < columns; ++c)
    replace_item(c, std::make_unique<GridItem>());
}

GridItem* GridRow::item(int column) const {
  return column >= 0 && column < item_count() ? items_[column].get() : nullptr;
}

// Takes ownership of the item, which must not be null, and frees the one it replaces. A column
// past the end widens the row, and the slots between stay null: column 5 in a row of 3 leaves 3
// and 4 empty. Callers of item() therefore have to check for null even inside the range.
GridItem* GridRow::replace_item(int column, std::unique_ptr<GridItem> item) {
  if (column < 0)
    return nullptr;
  if (column >= item_count())
    items_.resize(column + 1);
  item->row_ = this;
  item->column_ = column;
  items_[column] = std::move(item);
  return items_[column].get();
}

// The sub-row gets its parent and grid before it is stored. The returned pointer stays good as
// more sub-rows are added, because the vector holds pointers and not the rows themselves.
GridRow* GridRow::add_sub_row(std::unique_ptr<GridRow> row) {
  row->parent_ = this;
  row->attach(grid_);
  sub_rows_.push_back(std::move(row));
  return sub_rows_.back().get();
}

// Goes down through all levels, since a row may have been given sub-rows before it joined a grid;
// without grid_ their items could not ask for a repaint.
void GridRow::attach(Grid* grid) {
  grid_ = grid;
  for (auto& sub : sub_rows_)
    sub->attach(grid);
}

std::vector<Image> split_image_list(const Image& strip, int size_px, Colour mask) {
  std::vector<Image> icons;
  // A size of zero or less gives no icons, where the loop would otherwise not advance. A remainder
  // narrower than an icon is dropped: a strip 50 wide cut at 16 gives icons at 0, 16 and 32.
  for (int x = 0; size_px > 0 && x + size_px <= strip.width(); x += size_px) {
    Image icon = strip.crop(Rect{x, 0, x + size_px, std::min(size_px, strip.height())});
    icon.make_transparent(mask);
    icons.push_back(std::move(icon));
  }
  return icons;
}

// Grid: columns and rows

int Grid::insert_column(int index, std::string title, int width_px, GridAlign align) {
  index = std::clamp(index, 0, column_count());
  columns_.insert(columns_.begin() + index,
                  GridColumn{std::move(title), width_px, align, false, std::nullopt});
  invalidate();
  return index;
}

void Grid::set_column_hidden(int index, bool hidden) {
  if (index >= 0 && index < column_count())
    columns_[index].hidden = hidden;
  invalidate();
}

void Grid::set_header_align(int index, GridAlign align) {
  if (index >= 0 && index < column_count())
    columns_[index].header_align = align;
  invalidate();
}

std::unique_ptr<GridRow> Grid::create_row(int columns) {
  return std::make_unique<GridRow>(columns);
}

GridRow* Grid::add_row(std::unique_ptr<GridRow> row) {
  row->attach(this);
  rows_.push_back(std::move(row));
  invalidate();
  return rows_.back().get();
}

// The edit and the selection are dropped before the rows are freed, as both point into them. An
// edit in progress is discarded without a change report.
void Grid::remove_all() {
  edit_item_ = nullptr;
  drop_down_ = false;
  selected_ = nullptr;
  top_ = 0;
  rows_.clear();
  invalidate();
}

GridRow* Grid::row(int index) const {
  return index >= 0 && index < row_count() ? rows_[index].get() : nullptr;
}

namespace {
// Walks depth first, each row before its sub-rows, which gives the order from top to bottom; what
// lies under a collapsed row is skipped.
void collect(const std::vector<std::unique_ptr<GridRow>>& rows, std::vector<GridRow*>* out) {
  for (const auto& row : rows) {
    out->push_back(row.get());
    if (row->expanded())
      collect(row->sub_rows(), out);
  }
}
}  // namespace

std::vector<GridRow*> Grid::shown_rows() const {
  std::vector<GridRow*> out;
  collect(rows_, &out);
  return out;
}

void Grid::expand(GridRow* row, bool expanded) {
  if (!row || row->sub_rows().empty() || row->expanded() == expanded)
    return;
  row->expand(expanded);
  // A selection inside a collapsed row moves up to it.
  for (GridRow* up = selected_ ? selected_->parent() : nullptr; up && !expanded; up = up->parent())
    if (up == row)
      selected_ = row;
  invalidate();
}

// Position among the shown rows, or -1 for null and for a row under a collapsed parent. The list
// is built anew on each call.
int Grid::index_of(const GridRow* row) const {
  auto rows = shown_rows();
  auto found = std::find(rows.begin(), rows.end(), row);
  return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

// Whole rows that fit below the header, at least 1 so that scrolling works in a tiny control.
// row_height() is a divisor here and in click(), so an override must return more than zero.
int Grid::visible_row_count() const {
  return std::max(1, (client_rect().height() - header_height()) / row_height());
}

int Grid::column_left(int column) const {
  int x = row_header_px_;
  for (int c = 0; c < column && c < column_count(); ++c)
    if (!columns_[c].hidden)
      x += columns_[c].width_px;
  return x;
}

// Counterpart of column_left(), with hidden columns taking no width. With a row header of 30 and
// widths 50, 80 (hidden) and 40, x = 85 is in column 2, which spans 80 to 119. The row header and
// the space right of the last column give -1.
int Grid::column_at(int x) const {
  int left = row_header_px_;
  for (int c = 0; c < column_count(); ++c) {
    if (columns_[c].hidden)
      continue;
    if (x >= left && x < left + columns_[c].width_px)
      return c;
    left += columns_[c].width_px;
  }
  return -1;
}

Rect Grid::cell_rect(const GridRow* row, int column) const {
  int index = index_of(row);
  // A row that is not shown has index -1, which is below top_ and so also ends here.
  if (index < top_ || index >= top_ + visible_row_count() || column < 0 ||
      column >= column_count() || columns_[column].hidden)
    return Rect{};
  int top = header_height() + (index - top_) * row_height();
  int left = column_left(column);
  return Rect{left, top, left + columns_[column].width_px, top + row_height()};
}

// Selection and editing

void Grid::select(GridRow* row, int column) {
  // Keeps the edited value before the selection moves, so moving away from a cell counts as
  // accepting the edit.
  if (editing())
    end_edit(true);
  selected_ = row;
  selected_column_ = std::clamp(column, 0, std::max(0, column_count() - 1));
  invalidate();
}

void Grid::ensure_visible(GridRow* row) {
  if (!row)
    return;
  // Parents have to be open before index_of() can find the row.
  for (GridRow* up = row->parent(); up; up = up->parent())
    up->expand(true);
  int index = index_of(row);
  // Scrolls as little as possible: with top_ 0 and 10 rows visible, row 14 gives top_ 5 and
  // becomes the last visible row.
  if (index < top_)
    top_ = index;
  else if (index >= top_ + visible_row_count())
    top_ = index - visible_row_count() + 1;
  invalidate();
}

// Refuses missing, read-only and check cells before anything changes, so a failed start leaves
// selection and edit alone. select() comes before edit_item_ is set, because it would end the new
// edit. The text is copied before edit_length() measures it for the starting selection.
bool Grid::start_edit(GridRow* row, int column, Uint reason) {
  GridItem* item = row ? row->item(column) : nullptr;
  if (!item || !item->allow_edit() || item->is_check())
    return false;
  if (selected_ != row || selected_column_ != column)
    select(row, column);
  edit_item_ = item;
  edit_text_ = item->text();
  auto [start, end] = edit_start_selection(reason, edit_length());
  set_edit_sel(start, end);
  drop_down_ = false;
  invalidate();
  return true;
}

// Clears the edit state before writing the value, so a change handler that runs from here already
// sees editing() as false. A dropped or unchanged text is not reported.
void Grid::end_edit(bool keep) {
  GridItem* item = edit_item_;
  edit_item_ = nullptr;
  drop_down_ = false;
  invalidate();
  if (!item || !keep || item->text() == edit_text_)
    return;
  item->set_text(edit_text_);
  on_item_changed(*item);
}

void Grid::on_item_changed(GridItem& item) {
  if (on_change_)
    on_change_(item);
}

void Grid::toggle_check(GridItem* item) {
  if (!item || !item->is_check() || !item->allow_edit())
    return;
  item->set_checked(!item->checked());
  on_item_changed(*item);
}

// Searches only to the right of *column in the selected row, without wrapping. On failure *column
// keeps its value.
bool Grid::next_editable(int* column) const {
  if (!selected_)
    return false;
  for (int c = *column + 1; c < column_count(); ++c) {
    GridItem* item = selected_->item(c);
    if (!columns_[c].hidden && item && item->allow_edit() && !item->is_check()) {
      *column = c;
      return true;
    }
  }
  return false;
}

// handle_edit_key() has the first say. An override that ends the edit itself must answer
// kConsumed, because edit_box_key() uses edit_item_ without checking it.
void Grid::edit_key(int vk) {
  switch (handle_edit_key(vk)) {
    case GridEditKey::kConsumed:
      return;
    case GridEditKey::kEditBox:
      edit_box_key(vk);
      return;
    case GridEditKey::kGrid:
      if (is_edit_end_key(vk))
        end_edit_by_key(vk);
      else
        edit_box_key(vk);
      return;
  }
}

void Grid::key(int vk) {
  if (editing()) {
    edit_key(vk);
    return;
  }
  auto rows = shown_rows();
  if (rows.empty()) {
    forward_dialog_key(vk);
    return;
  }
  // Without a shown selection, counting starts at row 0.
  int index = std::max(0, index_of(selected_));
  int last = static_cast<int>(rows.size()) - 1;
  // Clamps the target, so Page Up from row 4 with 10 rows visible asks for -6 and lands on 0.
  auto go = [&](int to) {
    select(rows[std::clamp(to, 0, last)], selected_column_);
    ensure_visible(selected_);
  };
  switch (vk) {
    case VK_UP:
      go(selected_ ? index - 1 : 0);
      return;
    case VK_DOWN:
      go(selected_ ? index + 1 : 0);
      return;
    case VK_HOME:
      go(0);
      return;
    case VK_END:
      go(last);
      return;
    case VK_PRIOR:
      go(index - visible_row_count());
      return;
    case VK_NEXT:
      go(index + visible_row_count());
      return;
    case VK_LEFT:
      if (selected_ && !selected_->sub_rows().empty() && selected_->expanded())
        expand(selected_, false);
      else if (selected_ && selected_->parent())
        go(index_of(selected_->parent()));
      return;
    case VK_RIGHT:
    case VK_ADD:
      expand(selected_, true);
      return;
    case VK_SUBTRACT:
      expand(selected_, false);
      return;
    case VK_SPACE:
      if (selected_)
        toggle_check(selected_->item(selected_column_));
      return;
    case VK_F2:
      start_edit(selected_, selected_column_, kGridStartByF2);
      return;
    case VK_F4:
      // edit_item_ may be read here only because start_edit() succeeded first.
      if (start_edit(selected_, selected_column_, kGridStartByF4) && !edit_item_->options().empty())
        drop_down_ = true;
      return;
    case VK_RETURN:
      // On a cell that cannot be edited, Enter goes on to the dialog.
      if (!start_edit(selected_, selected_column_, kGridStartByEnter))
        forward_dialog_key(vk);
      return;
    default:
      forward_dialog_key(vk);
  }
}

void Grid::click(Point p, bool double_click) {
  // The open list lies below its cell, over other rows, so it is tested before them. A click
  // outside it falls through to normal handling, where select() ends the edit.
  if (drop_down_ && edit_item_) {
    Rect cell = cell_rect(selected_, selected_column_);
    int index = (p.y - cell.bottom) / row_height();
    const auto& options = edit_item_->options();
    // The test against cell.bottom is needed because division rounds toward zero: 5 pixels above
    // the bottom would also give index 0.
    if (p.y >= cell.bottom && p.x >= cell.left && p.x < cell.right &&
        index < static_cast<int>(options.size())) {
      edit_text_ = options[index];
      end_edit(true);
      return;
    }
  }
  if (p.y < header_height())
    return;
  auto rows = shown_rows();
  int index = top_ + (p.y - header_height()) / row_height();
  int column = column_at(p.x);
  if (index >= static_cast<int>(rows.size()) || column < 0)
    return;
  GridRow* row = rows[index];
  // Taken before select() changes the selection; it lets a second click on an option cell open its
  // list while the first only selects.
  bool was_selected = row == selected_ && column == selected_column_;
  if (editing() && !(was_selected))
    end_edit(true);
  select(row, column);
  GridItem* item = row->item(column);
  // The expand box is indented by level: at level 2 it starts 32 pixels into column 0 and is 16
  // wide.
  int expander = column_left(column) + row->level() * kGridIndentPx;
  if (column == 0 && !row->sub_rows().empty() && p.x >= expander &&
      p.x < expander + kGridIndentPx) {
    expand(row, !row->expanded());
    return;
  }
  if (item && item->is_check()) {
    toggle_check(item);
    return;
  }
  if (double_click) {
    start_edit(row, column, kGridStartByDoubleClick);
  } else if (was_selected && item && !item->options().empty() &&
             start_edit(row, column, kGridStartByClick)) {
    drop_down_ = true;
  }
}

LResult Grid::window_proc(Uint message, WParam wparam, LParam lparam) {
  switch (message) {
    case win::WM_KEYDOWN:
      key(static_cast<int>(wparam));
      return 0;
    case win::WM_CHAR: {
      char32_t c = static_cast<char32_t>(wparam);
      if (c < 0x20)
        return 0;  // Backspace, Enter and Tab come as keys
      if (!editing()) {
        // Typing does not start an edit in a cell with options, whose value comes from the list.
        GridItem* item = selected_ ? selected_->item(selected_column_) : nullptr;
        if (!item || !item->options().empty() ||
            !start_edit(selected_, selected_column_, kGridStartByChar))
          return 0;
      }
      // For an edit just started by this character the whole text is selected, so the character
      // replaces it.
      if (edit_item_->options().empty())
        type_into_edit(c);
      invalidate();
      return 0;
    }
    case WM_LBUTTONDOWN:
      click(point_from_lparam(lparam), false);
      return 0;
    case WM_LBUTTONDBLCLK:
      click(point_from_lparam(lparam), true);
      return 0;
    case WM_MOUSEWHEEL: {
      // The high word is signed: without the 16-bit cast a turn toward the user would read as a
      // large positive number. One notch of -120 gives -1 and moves top_ down by 3 rows.
      int notches = static_cast<std::int16_t>((wparam >> 16) & 0xFFFF) / WHEEL_DELTA;
      // Stops with the last row at the bottom: 25 rows with 10 visible allow top_ up to 15.
      int most = std::max(0, static_cast<int>(shown_rows().size()) - visible_row_count());
      top_ = std::clamp(top_ - notches * 3, 0, most);
      invalidate();
      return 0;
    }
    case win::WM_KILLFOCUS:
      // Losing the focus keeps the value but sends no end-of-edit message, which only
      // end_edit_by_key() does.
      if (editing())
        end_edit(true);
      return 0;
    default:
      return Control::window_proc(message, wparam, lparam);
  }
}

}  // namespace platform::ui
