// The grid control of the UI kit: columns (title, width, alignment, hidden), rows with
// sub-rows that expand and collapse, check cells, read-only cells, cell colours, row
// images from an image list, a selected row and cell, ensure-visible, in-place editing
// and drop-down option lists, owner-drawn cells.
//
// Keys: Up, Down, Home, End, Page Up, Page Down move the selection through the shown
// rows; Left collapses (or goes to the parent row), Right and "+" expand, "-" collapses;
// Space toggles a check cell; F2, F4 or Enter starts editing the selected cell, and so does
// a typed character (which replaces the text). While editing, the cell is an edit box with
// a caret and a selection: characters replace the selection, Backspace and Delete delete,
// Left, Right, Home and End move the caret (Shift extends the selection); Enter ends and
// keeps the value, Escape ends and drops it, Tab keeps it and moves to the next changeable
// cell of the row; in a cell with options, Up and Down choose the previous or next option
// and F4 opens or closes the list (F4 ends the edit of a cell without options). Every edit
// ended by a key is told with kMsgGridEndInPlaceEdit (grid_edit.h); derived grids change
// which keys end an edit, where keys go and how an edit starts.
// Mouse: a click selects the cell (and toggles a check cell or the expand box), a
// double click starts editing, a click on an open list chooses its option, the wheel
// scrolls. Thread: its dialog's UI thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/dialogs/control.h"
#include "platform/ui/dialogs/grid_edit.h"
#include "platform/ui/dialogs/grid_item.h"

namespace platform::ui {

enum class GridAlign { kLeft, kCenter, kRight };

struct GridColumn {
  std::string title;
  int width_px = 100;
  GridAlign align = GridAlign::kLeft;  // of the cells, and of the header unless it has its own
  bool hidden = false;
  std::optional<GridAlign> header_align;
};

inline constexpr int kGridIndentPx = 16;
inline constexpr int kGridImagePx = 16;

class Grid : public Control {
 public:
  using ChangeHandler = std::function<void(GridItem& item)>;

  int insert_column(int index, std::string title, int width_px, GridAlign align = GridAlign::kLeft);
  void set_column_hidden(int index, bool hidden);
  // The header's text alignment apart from the cells' (SetHeaderAlign).
  void set_header_align(int index, GridAlign align);
  int column_count() const { return static_cast<int>(columns_.size()); }
  const GridColumn& column(int index) const { return columns_.at(index); }

  // CreateRow: a new row with one default cell per column; derived grids make their own.
  virtual std::unique_ptr<GridRow> create_row(int columns);
  GridRow* add_row(std::unique_ptr<GridRow> row);
  void remove_all();
  // RemoveRow: takes the row and its sub-rows out of the grid (grid_remove_row.cpp); a row
  // of another grid is left alone. The selection and an edit inside it end.
  void remove_row(GridRow* row);
  int row_count() const { return static_cast<int>(rows_.size()); }
  GridRow* row(int index) const;
  // The rows as shown, top to bottom: sub-rows of expanded rows included.
  std::vector<GridRow*> shown_rows() const;
  void expand(GridRow* row, bool expanded);

  void set_image_list(std::vector<Image> images) { images_ = std::move(images); }
  const std::vector<Image>& image_list() const { return images_; }

  void select(GridRow* row, int column = 0);
  GridRow* selected_row() const { return selected_; }
  int selected_column() const { return selected_column_; }
  // Scrolls so that the row is shown (expanding its parents).
  void ensure_visible(GridRow* row);
  int top_index() const { return top_; }

  // The height of every row and of the column header; derived grids change them.
  virtual int row_height() const { return font().height_px + 8; }
  virtual int header_height() const { return font().height_px + 8; }
  // A header column left of the cells, showing row numbers; 0 shows none.
  void set_row_header_width(int width_px);
  int row_header_width() const { return row_header_px_; }
  void set_colours(const GridColours& colours);
  const GridColours& colours() const { return colours_; }
  // The cell's rectangle in the control (empty when its row is not shown).
  Rect cell_rect(const GridRow* row, int column) const;

  bool start_edit(GridRow* row, int column, Uint reason = kGridStartByCode);
  bool editing() const { return edit_item_ != nullptr; }
  const std::string& edit_text() const { return edit_text_; }
  // The edit box's selection in characters; start == end is the caret.
  int edit_sel_start() const { return edit_sel_start_; }
  int edit_sel_end() const { return edit_sel_end_; }
  int edit_length() const;
  void set_edit_sel(int start, int end);
  bool drop_down_open() const { return drop_down_; }
  // Ends editing; with `keep` the cell takes the edited value (and the change is told).
  void end_edit(bool keep);
  // Told after a cell's value changed through the person (edit, option, check).
  void set_change_handler(ChangeHandler handler) { on_change_ = std::move(handler); }
  // The move routine: selects the neighbouring cell; false when there is none.
  bool move_selection(GridMove move);
  // The move an end reason asks for (Tab, Shift+Tab, the arrows, Home, End); none for
  // Enter, Escape, F4 and an end without a key.
  static std::optional<GridMove> move_for_end_reason(Uint reason);
  // The record of the last edit that ended by a key.
  const GridEditEnd& last_edit_end() const { return last_end_; }

  void on_paint(Canvas& canvas) override;

 protected:
  virtual void on_item_changed(GridItem& item);
  // Whether a key ends the edit: Enter without Shift or Ctrl, Escape, Tab, and F4 in a cell
  // without options.
  virtual bool is_edit_end_key(int vk) const;
  // Where a key-down during an edit goes; the default leaves every key to the grid.
  virtual GridEditKey handle_edit_key(int vk);
  // The selection an edit starts with: all of it when a typed character starts it (so the
  // character replaces the text), else the caret at its end.
  virtual std::pair<int, int> edit_start_selection(Uint reason, int length) const;
  // Told once an edit ended by a key: the default sends kMsgGridEndInPlaceEdit to the parent.
  virtual void notify_edit_ended(const GridEditEnd& end);
  // What the grid does itself after an edit ended by a key: the default goes on with Tab to
  // the next changeable cell of the row.
  virtual void continue_after_edit(const GridEditEnd& end);
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override;

 private:
  int visible_row_count() const;
  int index_of(const GridRow* row) const;
  int column_at(int x) const;
  int column_left(int column) const;
  bool next_editable(int* column) const;
  void toggle_check(GridItem* item);
  void key(int vk);
  void edit_key(int vk);
  void edit_box_key(int vk);
  void end_edit_by_key(int vk);
  void type_into_edit(char32_t c);
  void click(Point p, bool double_click);
  void paint_row(Canvas& canvas, GridRow* row, int y);
  void paint_edit_box(Canvas& canvas, const Rect& r);
  void paint_drop_down(Canvas& canvas);

  std::vector<GridColumn> columns_;
  std::vector<std::unique_ptr<GridRow>> rows_;
  std::vector<Image> images_;
  GridRow* selected_ = nullptr;
  int selected_column_ = 0;
  int top_ = 0;
  GridItem* edit_item_ = nullptr;
  std::string edit_text_;
  int edit_sel_start_ = 0;
  int edit_sel_end_ = 0;
  int edit_anchor_ = 0;
  GridEditEnd last_end_;
  int row_header_px_ = 0;
  GridColours colours_;
  bool drop_down_ = false;
  ChangeHandler on_change_;
};

// Cuts a strip of icons (the image list of a bitmap resource) into icons of `size_px`,
// making the mask colour transparent.
std::vector<Image> split_image_list(const Image& strip, int size_px, Colour mask);

}  // namespace platform::ui
