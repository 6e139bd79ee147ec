// Painting of the grid control and of its default cells.
#include <algorithm>

#include "platform/ui/dialogs/grid.h"
#include "platform/ui/paint/visual_manager.h"

namespace platform::ui {
namespace {

constexpr int kCellPaddingPx = 3;

// Resolves the kDefaultColour sentinel: 0xFFFFFFFF yields the fallback, and every other value, 0
// included, counts as a real choice.
Colour or_default(Colour wanted, Colour fallback) {
  return wanted == kDefaultColour ? fallback : wanted;
}

// Gives the horizontal flag alone; callers add the vertical and single-line flags. kLeft goes
// through the default branch.
Uint align_flags(GridAlign align) {
  switch (align) {
    case GridAlign::kCenter:
      return DT_CENTER;
    case GridAlign::kRight:
      return DT_RIGHT;
    default:
      return DT_LEFT;
  }
}

}  // namespace

// Sets neither font nor text colour: paint_row selects both just before the call, so overrides in
// derived cells start from the same state. A check cell ignores its text and the column's
// alignment.
void GridItem::on_draw_value(Canvas& canvas, const Rect& r) {
  const auto colours = visual_manager().colours();
  if (is_check_) {
    // Right and bottom are derived from left and top, so the box stays exactly kCheckBoxPx square
    // even when the halving rounds.
    Rect box{r.left + (r.width() - kCheckBoxPx) / 2, r.top + (r.height() - kCheckBoxPx) / 2, 0, 0};
    box.right = box.left + kCheckBoxPx;
    box.bottom = box.top + kCheckBoxPx;
    canvas.select_pen(Pen{colours.border});
    canvas.select_brush(Brush{colours.window});
    canvas.rectangle(box);
    if (checked_) {
      canvas.select_pen(Pen{colours.text, 2});
      canvas.move_to(box.left + 3, box.top + 6);
      canvas.line_to(box.left + 5, box.top + 9);
      canvas.line_to(box.right - 3, box.top + 3);
    }
    return;
  }
  GridAlign align = GridAlign::kLeft;
  // A cell outside a grid, or one whose index lies beyond the grid's columns, keeps left
  // alignment; the last test guards the lookup in column().
  if (row_ && row_->grid() && column_ < row_->grid()->column_count())
    align = row_->grid()->column(column_).align;
  // DT_NOPREFIX keeps an ampersand in the value as a plain character instead of turning it into an
  // underline.
  canvas.draw_text(text_, Rect{r.left + kCellPaddingPx, r.top, r.right - kCellPaddingPx, r.bottom},
                   align_flags(align) | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// Paints one row from left to right. For each shown column the background comes first; `value`
// then shrinks from the left as the indent and the image take their room, and what remains is
// handed to the cell.
void Grid::paint_row(Canvas& canvas, GridRow* row, int y) {
  const auto colours = visual_manager().colours();
  const Colour lines = or_default(colours_.lines, colours.border);
  int x = row_header_px_;
  for (int c = 0; c < column_count(); ++c) {
    // A hidden column does not advance x, so the next shown one takes its place, while c stays the
    // real index that item() and selected_column_ use.
    if (columns_[c].hidden)
      continue;
    Rect cell{x, y, x + columns_[c].width_px, y + row_height()};
    x = cell.right;
    GridItem* item = row->item(c);
    bool selected = row == selected_;
    // Precedence: the selected cell, the rest of the selected row, the cell's own background, then
    // the grid's. A cell with its own background therefore loses it while its row is selected.
    Colour background =
        selected
            ? (c == selected_column_ ? or_default(colours_.selection, colours.accent)
                                     : or_default(colours_.selected_row, darker(colours.window, 8)))
        : item && item->background_colour() != kDefaultColour
            ? item->background_colour()
            : or_default(colours_.background, colours.window);
    canvas.fill_rect(cell, background);
    Rect value = cell;
    if (c == 0) {
      value.left += row->level() * kGridIndentPx;
      // The box is 9 px square and centred in height: in a 20 px row it spans y + 5 to y + 14, and
      // offset 4 is its middle line.
      if (!row->sub_rows().empty()) {
        // The expand box: "+" when collapsed, "-" when expanded.
        Rect box{value.left + 3, y + (row_height() - 9) / 2, value.left + 12,
                 y + (row_height() - 9) / 2 + 9};
        canvas.frame_rect(box, colours.border);
        canvas.select_pen(Pen{colours.text});
        canvas.move_to(box.left + 2, box.top + 4);
        canvas.line_to(box.right - 2, box.top + 4);
        if (!row->expanded()) {
          canvas.move_to(box.left + 4, box.top + 2);
          canvas.line_to(box.left + 4, box.bottom - 2);
        }
      }
      // The box's slot is reserved for rows without sub-rows too, so names on one level line up. A
      // level 1 row starts two indents in.
      value.left += kGridIndentPx;
    }
    // The default index of -1, or one past the image list, draws nothing and takes no room.
    if (item && item->image() >= 0 && item->image() < static_cast<int>(images_.size())) {
      int top = y + (row_height() - kGridImagePx) / 2;
      canvas.draw_image(images_[item->image()],
                        Rect{value.left, top, value.left + kGridImagePx, top + kGridImagePx});
      value.left += kGridImagePx + 2;
    }
    if (!item)
      continue;
    Colour text = item->text_colour() != kDefaultColour ? item->text_colour() : colours.text;
    // The cell's own text colour gives way on the selected cell alone; in the rest of the selected
    // row a red text stays red.
    canvas.set_text_colour(selected && c == selected_column_
                               ? or_default(colours_.selected_text, colours.window)
                               : text);
    canvas.select_font(font());
    // The cell being edited shows the pending text from paint_edit_box instead of its stored
    // value. The field has the window background, so the selected-text colour set above is
    // replaced by the ordinary one.
    if (item == edit_item_) {
      canvas.fill_rect(Rect{value.left, cell.top + 1, cell.right - 1, cell.bottom - 1},
                       colours.window);
      canvas.frame_rect(Rect{value.left, cell.top + 1, cell.right - 1, cell.bottom - 1},
                        colours.accent);
      canvas.set_text_colour(text);
      paint_edit_box(canvas, Rect{value.left + kCellPaddingPx, cell.top,
                                  cell.right - kCellPaddingPx, cell.bottom});
    } else {
      item->on_draw_value(canvas, value);
    }
    // The lines go on after the value, so an owner-drawn cell cannot cover them. Drawing just the
    // right and bottom sides keeps neighbours from doubling a line.
    canvas.select_pen(Pen{lines});
    canvas.move_to(cell.right - 1, cell.top);
    canvas.line_to(cell.right - 1, cell.bottom);
    canvas.move_to(cell.left, cell.bottom - 1);
    canvas.line_to(cell.right, cell.bottom - 1);
  }
}

// Needs a non-null edit_item_ and selection offsets with start <= end <= text length; substr
// throws when a start lies past the end.
void Grid::paint_edit_box(Canvas& canvas, const Rect& r) {
  const auto colours = visual_manager().colours();
  const Uint flags = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  // A cell with options has no caret or selection; its value is picked from the list.
  if (!edit_item_->options().empty()) {
    canvas.draw_text(edit_text_ + " \xE2\x96\xBE", r, flags);
    return;
  }
  // The text in three parts: before the selection, the selection (highlighted), after it;
  // the caret is a line at its end.
  std::u32string text = to_u32(edit_text_);
  // The offsets count characters, not UTF-8 bytes, hence the UTF-32 copy. For "一二三" with selection
  // 1 to 3 the parts are "一", "二三" and an empty string.
  std::string before = to_utf8(text.substr(0, edit_sel_start_));
  std::string chosen = to_utf8(text.substr(edit_sel_start_, edit_sel_end_ - edit_sel_start_));
  std::string after = to_utf8(text.substr(edit_sel_end_));
  int x = r.left;
  canvas.draw_text(before, Rect{x, r.top, r.right, r.bottom}, flags);
  x += canvas.text_extent(before).cx;
  int chosen_width = canvas.text_extent(chosen).cx;
  if (!chosen.empty()) {
    canvas.fill_rect(Rect{x, r.top + 3, x + chosen_width, r.bottom - 3}, colours.accent);
    // The previous colour is put back because the text after the selection is drawn with it.
    Colour previous = canvas.set_text_colour(colours.window);
    canvas.draw_text(chosen, Rect{x, r.top, r.right, r.bottom}, flags);
    canvas.set_text_colour(previous);
  }
  // The caret stands at the end of the selection that moves, away from its anchor.
  int caret = edit_anchor_ == edit_sel_start_ ? x + chosen_width : x;
  // With selection 1 to 3 and the anchor at 3, the caret stands at x; with the anchor at 1 it
  // stands after the highlighted part. For an empty selection both places coincide.
  canvas.fill_rect(Rect{caret, r.top + 3, caret + 1, r.bottom - 3}, colours.text);
  canvas.draw_text(after, Rect{x + chosen_width, r.top, r.right, r.bottom}, flags);
}

void Grid::paint_drop_down(Canvas& canvas) {
  if (!drop_down_ || !edit_item_)
    return;
  const auto colours = visual_manager().colours();
  // Relies on the edited cell being the selected one: the list hangs under that cell, one row
  // height per option, so three options in 20 px rows take 60 px.
  Rect cell = cell_rect(selected_, selected_column_);
  const auto& options = edit_item_->options();
  Rect list{cell.left, cell.bottom, cell.right,
            cell.bottom + row_height() * static_cast<int>(options.size())};
  canvas.fill_rect(list, colours.window);
  canvas.frame_rect(list, colours.border);
  canvas.select_font(font());
  for (std::size_t i = 0; i < options.size(); ++i) {
    Rect line{list.left, list.top + static_cast<int>(i) * row_height(), list.right,
              list.top + static_cast<int>(i + 1) * row_height()};
    // Matched against the pending edit text, so the highlight follows the choice before it is
    // stored in the cell.
    bool current = options[i] == edit_text_;
    if (current)
      canvas.fill_rect(line, colours.accent);
    canvas.set_text_colour(current ? colours.window : colours.text);
    canvas.draw_text(options[i],
                     Rect{line.left + kCellPaddingPx, line.top, line.right, line.bottom},
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

void Grid::on_paint(Canvas& canvas) {
  const auto colours = visual_manager().colours();
  Rect r = client_rect();
  canvas.fill_rect(r, colours.window);
  canvas.select_font(font());
  canvas.fill_rect(r, or_default(colours_.background, colours.window));
  const Colour header = or_default(colours_.header, colours.face);
  const Colour lines = or_default(colours_.lines, colours.border);
  canvas.fill_rect(Rect{0, 0, r.right, header_height()}, header);
  int x = row_header_px_;
  for (const auto& column : columns_) {
    if (column.hidden)
      continue;
    canvas.set_text_colour(or_default(colours_.header_text, colours.text));
    // The title follows its own alignment when one is set, otherwise that of the column's cells.
    canvas.draw_text(
        column.title,
        Rect{x + kCellPaddingPx, 0, x + column.width_px - kCellPaddingPx, header_height()},
        align_flags(column.header_align.value_or(column.align)) | DT_VCENTER | DT_SINGLELINE |
            DT_END_ELLIPSIS);
    x += column.width_px;
    canvas.select_pen(Pen{lines});
    canvas.move_to(x - 1, 0);
    canvas.line_to(x - 1, header_height());
  }
  auto rows = shown_rows();
  int y = header_height();
  // top_ indexes the flattened list of shown rows, sub-rows included. A row that starts above the
  // bottom edge is painted even if it does not fit completely.
  for (int i = top_; i < static_cast<int>(rows.size()) && y < r.bottom; ++i, y += row_height()) {
    paint_row(canvas, rows[i], y);
    if (row_header_px_ > 0) {
      // The row header: the row's number on the header face.
      Rect cell{0, y, row_header_px_, y + row_height()};
      canvas.fill_rect(cell, header);
      canvas.set_text_colour(or_default(colours_.header_text, colours.text));
      // The number is the position among the shown rows, so it changes when a row above is
      // collapsed or expanded.
      canvas.draw_text(std::to_string(i + 1), cell,
                       DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      canvas.select_pen(Pen{lines});
      canvas.move_to(0, cell.bottom - 1);
      canvas.line_to(cell.right, cell.bottom - 1);
      canvas.move_to(cell.right - 1, cell.top);
      canvas.line_to(cell.right - 1, cell.bottom);
    }
  }
  // Comes after the rows because the open list lies over those below its cell.
  paint_drop_down(canvas);
  canvas.frame_rect(r, colours.border);
}

}  // namespace platform::ui
