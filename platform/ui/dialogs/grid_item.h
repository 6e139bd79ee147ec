// Cells and rows of the grid control (grid.h). A cell holds a text value (numbers are
// their text), or a check state; it may offer a drop-down list of options, be
// read-only, have its own colours and an image. Derived cells draw their own value
// (owner-drawn cells such as a progress bar). A row has one cell per column and may
// hold sub-rows, shown when it is expanded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/paint/canvas.h"

namespace platform::ui {

class Grid;
class GridRow;

// A colour that means "the grid's own".
inline constexpr Colour kDefaultColour = 0xFFFFFFFF;

class GridItem {
 public:
  GridItem() = default;
  explicit GridItem(std::string text) : text_(std::move(text)) {}
  virtual ~GridItem() = default;
  GridItem(const GridItem&) = delete;
  GridItem& operator=(const GridItem&) = delete;

  static std::unique_ptr<GridItem> make_check(bool checked);

  const std::string& text() const { return text_; }
  void set_text(std::string text);
  long long int_value() const;
  void set_int_value(long long value) { set_text(std::to_string(value)); }

  bool is_check() const { return is_check_; }
  bool checked() const { return checked_; }
  void set_checked(bool checked);

  // Options of a drop-down list; the value is one of them (or empty at first).
  void add_option(std::string option) { options_.push_back(std::move(option)); }
  const std::vector<std::string>& options() const { return options_; }

  bool allow_edit() const { return allow_edit_; }
  void set_allow_edit(bool allow) { allow_edit_ = allow; }
  Colour text_colour() const { return text_colour_; }
  Colour background_colour() const { return background_colour_; }
  void set_colours(Colour background, Colour text) {
    background_colour_ = background;
    text_colour_ = text;
  }
  int image() const { return image_; }
  void set_image(int index) { image_ = index; }

  GridRow* row() const { return row_; }
  int column() const { return column_; }

  // Draws the value into `r` (the cell without its image). The default draws the text
  // in the column's alignment with an ellipsis, or the check box.
  virtual void on_draw_value(Canvas& canvas, const Rect& r);

 private:
  friend class GridRow;
  std::string text_;
  bool is_check_ = false;
  bool checked_ = false;
  std::vector<std::string> options_;
  bool allow_edit_ = true;
  Colour text_colour_ = kDefaultColour;
  Colour background_colour_ = kDefaultColour;
  int image_ = -1;
  GridRow* row_ = nullptr;
  int column_ = 0;
};

class GridRow {
 public:
  explicit GridRow(int columns);
  virtual ~GridRow() = default;
  GridRow(const GridRow&) = delete;
  GridRow& operator=(const GridRow&) = delete;

  int item_count() const { return static_cast<int>(items_.size()); }
  GridItem* item(int column) const;
  // Puts a cell of another kind (options, owner-drawn) into a column.
  GridItem* replace_item(int column, std::unique_ptr<GridItem> item);

  GridRow* add_sub_row(std::unique_ptr<GridRow> row);
  const std::vector<std::unique_ptr<GridRow>>& sub_rows() const { return sub_rows_; }
  GridRow* parent() const { return parent_; }
  int level() const { return parent_ ? parent_->level() + 1 : 0; }
  bool expanded() const { return expanded_; }
  void expand(bool expanded) { expanded_ = expanded; }
  Grid* grid() const { return grid_; }
  std::uintptr_t data() const { return data_; }
  void set_data(std::uintptr_t data) { data_ = data; }

 private:
  friend class Grid;
  void attach(Grid* grid);
  std::vector<std::unique_ptr<GridItem>> items_;
  std::vector<std::unique_ptr<GridRow>> sub_rows_;
  GridRow* parent_ = nullptr;
  Grid* grid_ = nullptr;
  bool expanded_ = true;
  std::uintptr_t data_ = 0;
};

}  // namespace platform::ui
