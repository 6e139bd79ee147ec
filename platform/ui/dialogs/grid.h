// The grid control of the UI kit: columns (title, width, alignment, hidden), rows with
// sub-rows that expand and collapse, check cells, read-only cells, cell colours, row
// images from an image list, a selected row and cell, ensure-visible, in-place editing
// and drop-down option lists, owner-drawn cells.
//
// Keys: Up, Down, Home, End, Page Up, Page Down move the selection through the shown
// rows; Left collapses (or goes to the parent row), Right and "+" expand, "-" collapses;
// Space toggles a check cell; F2 or Enter starts editing the selected cell, and so does
// a typed character (which replaces the text). While editing: characters and Backspace
// edit, Enter ends and keeps the value, Escape ends and drops it, Tab keeps it and moves
// to the next changeable cell of the row; in a cell with options, Up and Down choose the
// previous or next option and F4 opens or closes the list.
// Mouse: a click selects the cell (and toggles a check cell or the expand box), a
// double click starts editing, a click on an open list chooses its option, the wheel
// scrolls. Thread: its dialog's UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialogs/control.h"
#include "platform/ui/dialogs/grid_item.h"

namespace platform::ui {

enum class GridAlign { kLeft, kCenter, kRight };

struct GridColumn {
  std::string title;
  int width_px = 100;
  GridAlign align = GridAlign::kLeft;
  bool hidden = false;
};

inline constexpr int kGridIndentPx = 16;
inline constexpr int kGridImagePx = 16;

class Grid : public Control {
 public:
  using ChangeHandler = std::function<void(GridItem& item)>;

  int insert_column(int index, std::string title, int width_px, GridAlign align = GridAlign::kLeft);
  void set_column_hidden(int index, bool hidden);
  int column_count() const { return static_cast<int>(columns_.size()); }
  const GridColumn& column(int index) const { return columns_.at(index); }

  // CreateRow: a new row with one default cell per column; derived grids make their own.
  virtual std::unique_ptr<GridRow> create_row(int columns);
  GridRow* add_row(std::unique_ptr<GridRow> row);
  void remove_all();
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

  // The height of every row; derived grids change it.
  virtual int row_height() const { return font().height_px + 8; }
  int header_height() const { return font().height_px + 8; }
  // The cell's rectangle in the control (empty when its row is not shown).
  Rect cell_rect(const GridRow* row, int column) const;

  bool start_edit(GridRow* row, int column);
  bool editing() const { return edit_item_ != nullptr; }
  const std::string& edit_text() const { return edit_text_; }
  bool drop_down_open() const { return drop_down_; }
  // Ends editing; with `keep` the cell takes the edited value (and the change is told).
  void end_edit(bool keep);
  // Told after a cell's value changed through the person (edit, option, check).
  void set_change_handler(ChangeHandler handler) { on_change_ = std::move(handler); }

  void on_paint(Canvas& canvas) override;

 protected:
  virtual void on_item_changed(GridItem& item);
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
  void click(Point p, bool double_click);
  void paint_row(Canvas& canvas, GridRow* row, int y);
  void paint_drop_down(Canvas& canvas);

  std::vector<GridColumn> columns_;
  std::vector<std::unique_ptr<GridRow>> rows_;
  std::vector<Image> images_;
  GridRow* selected_ = nullptr;
  int selected_column_ = 0;
  int top_ = 0;
  GridItem* edit_item_ = nullptr;
  std::string edit_text_;
  bool drop_down_ = false;
  ChangeHandler on_change_;
};

// Cuts a strip of icons (the image list of a bitmap resource) into icons of `size_px`,
// making the mask colour transparent.
std::vector<Image> split_image_list(const Image& strip, int size_px, Colour mask);

}  // namespace platform::ui
