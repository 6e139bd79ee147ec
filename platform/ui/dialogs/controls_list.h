// Controls that hold lists: combo box (drop-down list), list box, list view (report
// style, check boxes) and tab control. Indexes count from 0; -1 is no selection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/dialogs/control.h"

namespace platform::ui {

// Drop-down list. Its window is its selection field (edit and button): a height given
// at creation beyond that is the list's, as in a dialog template. A click opens the list
// below the control; a click on an item chooses it and closes the list. Up and Down
// choose the previous or next item. A choice by the person sends CBN_SELCHANGE;
// set_cur_sel by code sends nothing.
class ComboBox : public Control {
 public:
  int add_string(std::string text);
  void reset_content();
  int count() const { return static_cast<int>(items_.size()); }
  std::string item_text(int index) const;
  int cur_sel() const { return selected_; }
  int set_cur_sel(int index);
  // The index of the item with this text, or CB_ERR.
  int find_exact(std::string_view text) const;
  bool dropped() const { return dropped_; }
  // The height of the list below the field, as it was made (0: none was given).
  int list_height() const { return list_height_; }
  // CB_SHOWDROPDOWN: opens or closes the list as a click on the control would.
  void show_drop_down(bool show);
  void on_paint(Canvas& canvas) override;

 protected:
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override;

 private:
  void choose(int index);
  int field_height() const;
  std::vector<std::string> items_;
  int selected_ = CB_ERR;
  int list_height_ = 0;
  bool dropped_ = false;
};

// A click selects the item under it (LBN_SELCHANGE), a double click also sends
// LBN_DBLCLK; Up and Down move the selection; the wheel scrolls. With LBS_SORT,
// add_string keeps the items in text order; each item carries a number of the owner's
// (LB_SETITEMDATA), 0 until set.
class ListBox : public Control {
 public:
  // The new item's index.
  int add_string(std::string text);
  // At `index` whatever the style (-1 appends); LB_ERR for an index beyond the items.
  int insert_string(int index, std::string text);
  // The items left, or LB_ERR; the selection follows its item and is lost with it.
  int delete_string(int index);
  void reset_content();
  int count() const { return static_cast<int>(items_.size()); }
  std::string item_text(int index) const;
  std::uintptr_t item_data(int index) const;
  bool set_item_data(int index, std::uintptr_t data);
  int cur_sel() const { return selected_; }
  int set_cur_sel(int index);
  int top_index() const { return top_; }
  void on_paint(Canvas& canvas) override;

 protected:
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override;

 private:
  int index_at(int y) const;
  void choose(int index);
  std::vector<std::string> items_;
  std::vector<std::uintptr_t> data_;
  int selected_ = LB_ERR;
  int top_ = 0;
};

inline constexpr int LVN_ITEMCHANGED = -101;

// Report-style list view with columns; with LVS_EX_CHECKBOXES each row has a check box
// in front (a click on it, or Space on the selected row, toggles it). Changes send
// WM_NOTIFY LVN_ITEMCHANGED.
class ListView : public Control {
 public:
  void set_extended_style(Uint ex_style) { ex_style_ = ex_style; }
  int insert_column(int index, std::string title, int width_px);
  int insert_item(int index, std::string text);
  bool set_item_text(int item, int sub_item, std::string text);
  std::string item_text(int item, int sub_item) const;
  int item_count() const { return static_cast<int>(rows_.size()); }
  bool delete_all_items();
  bool check(int item) const;
  void set_check(int item, bool checked);
  int selected() const { return selected_; }
  void select(int item);
  void on_paint(Canvas& canvas) override;

 protected:
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override;

 private:
  struct Column {
    std::string title;
    int width = 0;
  };
  struct Row {
    std::vector<std::string> texts;
    bool checked = false;
  };
  int header_height() const { return line_height() + 2; }
  std::vector<Column> columns_;
  std::vector<Row> rows_;
  Uint ex_style_ = 0;
  int selected_ = -1;
};

// Tabs across the top; a click on a tab, or Left and Right, selects it and sends
// WM_NOTIFY TCN_SELCHANGE.
class TabControl : public Control {
 public:
  int insert_item(int index, std::string text);
  int item_count() const { return static_cast<int>(tabs_.size()); }
  int cur_sel() const { return selected_; }
  int set_cur_sel(int index);
  // The tab's rectangle in the control.
  Rect item_rect(int index) const;
  void on_paint(Canvas& canvas) override;

 protected:
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override;

 private:
  void choose(int index);
  std::vector<std::string> tabs_;
  int selected_ = -1;
};

}  // namespace platform::ui
