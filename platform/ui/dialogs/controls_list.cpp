/*
 * Keeps the items and selection of combo boxes, list boxes, list views and tab controls, and
 * paints them. Mouse and key messages go through choose or select, which ignore an index that does
 * not exist and notify the parent when the selection changes. The set_cur_sel methods are the
 * program's way in and send no notification themselves. Insertions into the combo box, list box
 * and list view move the selected index along, so that it stays on the same item. Keys that a
 * control does not use go to the dialog.
 */
#include "platform/ui/dialogs/controls_list.h"

#include <algorithm>

#include "platform/ui/paint/control_codes.h"
#include "platform/ui/paint/visual_manager.h"

namespace platform::ui {
namespace {

// Added on both sides of a tab's text, so a 30 pixel text makes a 54 pixel tab.
constexpr int kTabPaddingPx = 12;
// A combo box's selection field is this much taller than one line of its font.
constexpr int kComboFieldMarginPx = 4;

}  // namespace

// ComboBox

int ComboBox::add_string(std::string text) {
  if (style() & CBS_SORT) {
    // Sorted lists take the item before the first that compares greater, as CB_ADDSTRING.
    auto at = std::upper_bound(items_.begin(), items_.end(), text);
    const int index = static_cast<int>(at - items_.begin());
    items_.insert(at, std::move(text));
    // The selection stays on its item: with index 2 selected, an insertion at 2 or before moves it
    // to 3. CB_ERR is negative, so no selection stays no selection.
    if (selected_ >= index)
      ++selected_;
    invalidate();
    return index;
  }
  items_.push_back(std::move(text));
  invalidate();
  return count() - 1;
}

void ComboBox::reset_content() {
  items_.clear();
  selected_ = CB_ERR;
  set_text("");
}

std::string ComboBox::item_text(int index) const {
  return index >= 0 && index < count() ? items_[index] : std::string();
}

// An index out of range clears both the selection and the shown text, which is how a program
// deselects. The parent is not notified; choose does that for a person's actions.
int ComboBox::set_cur_sel(int index) {
  if (index < 0 || index >= count()) {
    selected_ = CB_ERR;
    set_text("");
    return CB_ERR;
  }
  selected_ = index;
  set_text(items_[index]);
  return index;
}

// The comparison is case-sensitive and covers the whole text; of equal items the first is
// answered.
int ComboBox::find_exact(std::string_view text) const {
  for (int i = 0; i < count(); ++i)
    if (items_[i] == text)
      return i;
  return CB_ERR;
}

// Because bad indexes are ignored here, the key handler can pass selected_ - 1 or + 1 unchecked.
// With nothing selected, Down asks for 0 and takes the first item, while Up asks for -2 and does
// nothing.
void ComboBox::choose(int index) {
  if (index < 0 || index >= count() || index == selected_)
    return;
  set_cur_sel(index);
  notify_parent(CBN_SELCHANGE);
}

void ComboBox::show_drop_down(bool show) {
  dropped_ = show;
  invalidate();
}

int ComboBox::field_height() const {
  return line_height() + kComboFieldMarginPx;
}

LResult ComboBox::window_proc(Uint message, WParam wparam, LParam lparam) {
  switch (message) {
    case win::WM_CREATE: {
      // The height it was made with holds its list as well (a template's combo box is as
      // tall as when it is dropped); the window itself is only its selection field.
      const Rect r = rect();
      // Must be read before the move below shrinks the window. Made 200 pixels high with a 16
      // pixel line, the field is 20 and 180 remain for the list.
      list_height_ = std::max(0, r.height() - field_height());
      if (r.height() > field_height())
        move(Rect{r.left, r.top, r.right, r.top + field_height()});
      return Control::window_proc(message, wparam, lparam);
    }
    case CB_SHOWDROPDOWN:
      show_drop_down(wparam != 0);
      return 1;
    case CB_GETDROPPEDSTATE:
      return dropped_ ? 1 : 0;
    case WM_LBUTTONDOWN: {
      Point p = point_from_lparam(lparam);
      int height = client_rect().height();
      // While dropped, a point below the field belongs to the list. With a 20 pixel field and 16
      // pixel lines, y 55 gives (55 - 20) / 16 = 2, the third item. The list is marked closed
      // before choose, so a parent handling CBN_SELCHANGE already finds it closed; a point past
      // the last item just closes it.
      if (dropped_ && p.y >= height) {
        dropped_ = false;
        choose((p.y - height) / line_height());
      } else {
        dropped_ = !dropped_;
      }
      invalidate();
      return 0;
    }
    // Enter and Escape are taken only while the list is open, to close it. Otherwise they go on to
    // the dialog like other unused keys.
    case win::WM_KEYDOWN:
      if (wparam == VK_UP)
        choose(selected_ - 1);
      else if (wparam == VK_DOWN)
        choose(selected_ + 1);
      else if (wparam == VK_F4)
        dropped_ = !dropped_;
      else if (wparam == VK_RETURN && dropped_)
        dropped_ = false;
      else if (wparam == VK_ESCAPE && dropped_)
        dropped_ = false;
      else
        forward_dialog_key(static_cast<int>(wparam));
      return 0;
    case win::WM_KILLFOCUS:
      dropped_ = false;
      return 0;
    case CB_ADDSTRING:
      // lparam must point to a zero-terminated string; its text is copied into the item.
      return add_string(reinterpret_cast<const char*>(lparam));
    case CB_GETCOUNT:
      return count();
    case CB_GETCURSEL:
      return selected_;
    case CB_SETCURSEL:
      return set_cur_sel(static_cast<int>(wparam));
    case CB_RESETCONTENT:
      reset_content();
      return 0;
    default:
      return Control::window_proc(message, wparam, lparam);
  }
}

void ComboBox::on_paint(Canvas& canvas) {
  const auto colours = visual_manager().colours();
  Rect r = client_rect();
  canvas.fill_rect(r, colours.window);
  canvas.frame_rect(r, colours.border);
  canvas.select_font(font());
  canvas.set_text_colour(colours.text);
  // The text stops short of a square as wide as the field is high, which is kept for the arrow.
  canvas.draw_text(text(), Rect{3, 0, r.right - r.height(), r.bottom},
                   DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  // The drop arrow.
  int cx = r.right - r.height() / 2;
  int cy = r.height() / 2;
  canvas.select_pen(Pen{colours.text});
  // Four lines, each starting one pixel further right and ending one further left, make a triangle
  // pointing down; their lengths are 7, 5, 3 and 1.
  for (int i = 0; i < 4; ++i) {
    canvas.move_to(cx - 3 + i, cy - 1 + i);
    canvas.line_to(cx + 4 - i, cy - 1 + i);
  }
}

// ListBox

int ListBox::add_string(std::string text) {
  if (style() & LBS_SORT) {
    // Before the first item that compares greater, as LB_ADDSTRING.
    const auto at = std::upper_bound(items_.begin(), items_.end(), text);
    return insert_string(static_cast<int>(at - items_.begin()), std::move(text));
  }
  return insert_string(-1, std::move(text));
}

// Index -1 appends, and count() is allowed and does the same. items_ and data_ run in parallel, so
// whatever inserts or erases in one must do so in the other; a new item's data is 0.
int ListBox::insert_string(int index, std::string text) {
  if (index < -1 || index > count())
    return LB_ERR;
  if (index == -1)
    index = count();
  items_.insert(items_.begin() + index, std::move(text));
  data_.insert(data_.begin() + index, 0);
  if (selected_ >= index)
    ++selected_;
  invalidate();
  return index;
}

// Answers how many items are left, or LB_ERR. Deleting the selected item leaves nothing selected;
// deleting one before it moves the selection down by one to stay on its item.
int ListBox::delete_string(int index) {
  if (index < 0 || index >= count())
    return LB_ERR;
  items_.erase(items_.begin() + index);
  data_.erase(data_.begin() + index);
  if (selected_ == index)
    selected_ = LB_ERR;
  else if (selected_ > index)
    --selected_;
  // The first shown index must still exist after the deletion; an empty list brings it to 0.
  top_ = std::clamp(top_, 0, std::max(0, count() - 1));
  invalidate();
  return count();
}

// A bad index answers 0, which a caller cannot tell from a stored 0.
std::uintptr_t ListBox::item_data(int index) const {
  return index >= 0 && index < count() ? data_[index] : 0;
}

bool ListBox::set_item_data(int index, std::uintptr_t data) {
  if (index < 0 || index >= count())
    return false;
  data_[index] = data;
  return true;
}

void ListBox::reset_content() {
  items_.clear();
  data_.clear();
  selected_ = LB_ERR;
  top_ = 0;
  invalidate();
}

std::string ListBox::item_text(int index) const {
  return index >= 0 && index < count() ? items_[index] : std::string();
}

// Selects without scrolling or notifying; an index out of range clears the selection.
int ListBox::set_cur_sel(int index) {
  selected_ = (index >= 0 && index < count()) ? index : LB_ERR;
  invalidate();
  return selected_;
}

int ListBox::index_at(int y) const {
  int index = top_ + y / line_height();
  return index < count() ? index : LB_ERR;
}

// Scrolls just far enough to show the item, even if it was selected already, but notifies only on
// a change. With 5 visible rows and top_ at 0, choosing 7 sets top_ to 3, so rows 3 to 7 show.
void ListBox::choose(int index) {
  if (index < 0 || index >= count())
    return;
  bool changed = index != selected_;
  set_cur_sel(index);
  int visible = std::max(1, client_rect().height() / line_height());
  if (index < top_)
    top_ = index;
  else if (index >= top_ + visible)
    top_ = index - visible + 1;
  if (changed)
    notify_parent(LBN_SELCHANGE);
}

LResult ListBox::window_proc(Uint message, WParam wparam, LParam lparam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      choose(index_at(point_from_lparam(lparam).y));
      return 0;
    case WM_LBUTTONDBLCLK:
      choose(index_at(point_from_lparam(lparam).y));
      if (index_at(point_from_lparam(lparam).y) != LB_ERR)
        notify_parent(LBN_DBLCLK);
      return 0;
    case WM_MOUSEWHEEL: {
      // The wheel delta is the signed high word. Without the 16-bit cast a turn of -120 would be
      // read as 65416.
      int notches = static_cast<std::int16_t>((wparam >> 16) & 0xFFFF) / WHEEL_DELTA;
      int visible = std::max(1, client_rect().height() / line_height());
      // Each notch scrolls three rows, and turning the wheel forward goes up: from top_ 5 one
      // notch leads to 2. The upper bound keeps the last page full.
      top_ = std::clamp(top_ - notches * 3, 0, std::max(0, count() - visible));
      return 0;
    }
    // Up with nothing selected takes the first item, and at the top it stays there. Down on the
    // last item asks for an index that choose ignores.
    case win::WM_KEYDOWN:
      if (wparam == VK_UP)
        choose(selected_ <= 0 ? 0 : selected_ - 1);
      else if (wparam == VK_DOWN)
        choose(selected_ + 1);
      else if (wparam == VK_HOME)
        choose(0);
      else if (wparam == VK_END)
        choose(count() - 1);
      else
        forward_dialog_key(static_cast<int>(wparam));
      return 0;
    case LB_ADDSTRING:
      return add_string(reinterpret_cast<const char*>(lparam));
    case LB_GETCOUNT:
      return count();
    case LB_GETCURSEL:
      return selected_;
    case LB_SETCURSEL:
      return set_cur_sel(static_cast<int>(wparam));
    default:
      return Control::window_proc(message, wparam, lparam);
  }
}

void ListBox::on_paint(Canvas& canvas) {
  const auto colours = visual_manager().colours();
  Rect r = client_rect();
  canvas.fill_rect(r, colours.window);
  canvas.select_font(font());
  // Starts at the scroll position and stops at the lower edge, so only rows that show are drawn;
  // the last may be cut off.
  for (int i = top_, y = 1; i < count() && y < r.bottom; ++i, y += line_height()) {
    Rect row{1, y, r.right - 1, y + line_height()};
    if (i == selected_)
      canvas.fill_rect(row, colours.accent);
    canvas.set_text_colour(i == selected_ ? colours.window : colours.text);
    canvas.draw_text(items_[i], Rect{row.left + 2, row.top, row.right, row.bottom},
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  // Drawn last, so that no row covers the border.
  canvas.frame_rect(r, colours.border);
}

// ListView

int ListView::insert_column(int index, std::string title, int width_px) {
  // An index out of range is moved to the nearest end, so a large one appends.
  index = std::clamp(index, 0, static_cast<int>(columns_.size()));
  columns_.insert(columns_.begin() + index, Column{std::move(title), width_px});
  return index;
}

// The text becomes column 0; the other columns read as empty until set_item_text fills them. The
// index is clamped, so callers should use the answered one.
int ListView::insert_item(int index, std::string text) {
  index = std::clamp(index, 0, item_count());
  Row row;
  row.texts.push_back(std::move(text));
  rows_.insert(rows_.begin() + index, std::move(row));
  if (selected_ >= index)
    ++selected_;
  invalidate();
  return index;
}

bool ListView::set_item_text(int item, int sub_item, std::string text) {
  if (item < 0 || item >= item_count() || sub_item < 0)
    return false;
  auto& texts = rows_[item].texts;
  // Rows hold only as many texts as were set. Setting sub-item 3 of a row with one text grows it
  // to four, with 1 and 2 empty. It is not checked against the number of columns.
  if (static_cast<int>(texts.size()) <= sub_item)
    texts.resize(sub_item + 1);
  texts[sub_item] = std::move(text);
  invalidate();
  return true;
}

std::string ListView::item_text(int item, int sub_item) const {
  if (item < 0 || item >= item_count() || sub_item < 0 ||
      sub_item >= static_cast<int>(rows_[item].texts.size()))
    return "";
  return rows_[item].texts[sub_item];
}

bool ListView::delete_all_items() {
  rows_.clear();
  selected_ = -1;
  invalidate();
  return true;
}

bool ListView::check(int item) const {
  return item >= 0 && item < item_count() && rows_[item].checked;
}

// Returning when nothing changes also ends the recursion if the parent sets the same state again
// while handling LVN_ITEMCHANGED. Checks and selection send the same code, so the parent has to
// ask the control which of them changed.
void ListView::set_check(int item, bool checked) {
  if (item < 0 || item >= item_count() || rows_[item].checked == checked)
    return;
  rows_[item].checked = checked;
  notify_parent_code(LVN_ITEMCHANGED);
}

void ListView::select(int item) {
  if (item < 0 || item >= item_count() || item == selected_)
    return;
  selected_ = item;
  notify_parent_code(LVN_ITEMCHANGED);
}

LResult ListView::window_proc(Uint message, WParam wparam, LParam lparam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      Point p = point_from_lparam(lparam);
      int item = (p.y - header_height()) / line_height();
      // The header needs its own test because the division rounds toward zero: with a 20 pixel
      // header and 16 pixel lines, y 10 gives -10 / 16 = 0, which would pass for the first row.
      if (p.y < header_height() || item >= item_count())
        return 0;
      // Selection first, then the check box, then the click code, so the parent finds both up to
      // date when NM_CLICK or NM_DBLCLK arrives. A click on the box therefore selects its row as
      // well.
      select(item);
      if ((ex_style_ & LVS_EX_CHECKBOXES) && p.x < kCheckBoxPx + 4)
        set_check(item, !check(item));
      notify_parent_code(message == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK);
      return 0;
    }
    // Space toggles the selected row's check only when check boxes are on and a row is selected;
    // otherwise it goes to the dialog.
    case win::WM_KEYDOWN:
      if (wparam == VK_UP)
        select(selected_ <= 0 ? 0 : selected_ - 1);
      else if (wparam == VK_DOWN)
        select(selected_ + 1);
      else if (wparam == VK_SPACE && (ex_style_ & LVS_EX_CHECKBOXES) && selected_ >= 0)
        set_check(selected_, !check(selected_));
      else
        forward_dialog_key(static_cast<int>(wparam));
      return 0;
    default:
      return Control::window_proc(message, wparam, lparam);
  }
}

void ListView::on_paint(Canvas& canvas) {
  const auto colours = visual_manager().colours();
  Rect r = client_rect();
  canvas.fill_rect(r, colours.window);
  canvas.select_font(font());
  canvas.fill_rect(Rect{0, 0, r.right, header_height()}, colours.face);
  int x = 0;
  for (const auto& column : columns_) {
    canvas.set_text_colour(colours.text);
    canvas.draw_text(column.title, Rect{x + 4, 0, x + column.width, header_height()},
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    x += column.width;
    canvas.select_pen(Pen{colours.border});
    canvas.move_to(x - 1, 0);
    canvas.line_to(x - 1, header_height());
  }
  bool checks = ex_style_ & LVS_EX_CHECKBOXES;
  for (int i = 0; i < item_count(); ++i) {
    int y = header_height() + i * line_height();
    Rect row{0, y, r.right, y + line_height()};
    if (i == selected_)
      canvas.fill_rect(row, colours.accent);
    canvas.set_text_colour(i == selected_ ? colours.window : colours.text);
    int left = 0;
    if (checks) {
      Rect box{2, y + (line_height() - kCheckBoxPx) / 2, 2 + kCheckBoxPx,
               y + (line_height() + kCheckBoxPx) / 2};
      canvas.select_pen(Pen{colours.border});
      canvas.select_brush(Brush{colours.window});
      canvas.rectangle(box);
      if (rows_[i].checked)
        canvas.fill_rect(Rect{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3},
                         colours.text);
      // The same width that window_proc takes as the check box area of a click; the two must
      // change together.
      left = kCheckBoxPx + 4;
    }
    x = 0;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      // Only the first column makes room for the check box; the others start at their own left
      // edge.
      int from = (c == 0 ? left : x) + 4;
      canvas.draw_text(item_text(i, static_cast<int>(c)),
                       Rect{from, y, x + columns_[c].width, y + line_height()},
                       DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
      x += columns_[c].width;
    }
  }
  canvas.frame_rect(r, colours.border);
}

// TabControl

int TabControl::insert_item(int index, std::string text) {
  index = std::clamp(index, 0, item_count());
  tabs_.insert(tabs_.begin() + index, std::move(text));
  // The first tab inserted becomes the selected one, without TCN_SELCHANGE.
  if (selected_ < 0)
    selected_ = 0;
  invalidate();
  return index;
}

// Answers the previous selection, not the new one. An index out of range leaves the selection as
// it is.
int TabControl::set_cur_sel(int index) {
  int previous = selected_;
  if (index >= 0 && index < item_count())
    selected_ = index;
  invalidate();
  return previous;
}

// Adds up the widths of the tabs before this one, since each is as wide as its text needs.
// Painting and mouse clicks both use this, so a tab is hit where it is drawn. An unknown index
// gives an empty rectangle.
Rect TabControl::item_rect(int index) const {
  int x = 0;
  for (int i = 0; i < item_count(); ++i) {
    int width = measure_text(font(), tabs_[i]).cx + 2 * kTabPaddingPx;
    if (i == index)
      return Rect{x, 0, x + width, line_height() + 4};
    x += width;
  }
  return Rect{};
}

void TabControl::choose(int index) {
  if (index < 0 || index >= item_count() || index == selected_)
    return;
  selected_ = index;
  invalidate();
  notify_parent_code(TCN_SELCHANGE);
}

LResult TabControl::window_proc(Uint message, WParam wparam, LParam lparam) {
  switch (message) {
    case WM_LBUTTONDOWN: {
      Point p = point_from_lparam(lparam);
      for (int i = 0; i < item_count(); ++i)
        if (contains(item_rect(i), p))
          choose(i);
      return 0;
    }
    // The arrow keys stop at the first and last tab, because choose ignores indexes beyond them.
    case win::WM_KEYDOWN:
      if (wparam == VK_LEFT)
        choose(selected_ - 1);
      else if (wparam == VK_RIGHT)
        choose(selected_ + 1);
      else
        forward_dialog_key(static_cast<int>(wparam));
      return 0;
    case TCM_GETCURSEL:
      return selected_;
    case TCM_SETCURSEL:
      return set_cur_sel(static_cast<int>(wparam));
    default:
      return Control::window_proc(message, wparam, lparam);
  }
}

void TabControl::on_paint(Canvas& canvas) {
  const auto colours = visual_manager().colours();
  Rect r = client_rect();
  int header = line_height() + 4;
  // The page frame starts on the last pixel row of the tabs and is drawn before them, so the tabs
  // paint over its top edge.
  canvas.frame_rect(Rect{0, header - 1, r.right, r.bottom}, colours.border);
  canvas.select_font(font());
  for (int i = 0; i < item_count(); ++i) {
    Rect tab = item_rect(i);
    canvas.fill_rect(tab, i == selected_ ? colours.window : colours.face);
    canvas.frame_rect(tab, colours.border);
    canvas.set_text_colour(i == selected_ ? colours.accent : colours.text);
    canvas.draw_text(tabs_[i], tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

}  // namespace platform::ui
