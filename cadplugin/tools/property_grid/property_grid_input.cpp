// The property grid's answers to its scroll bar, the mouse and the keyboard, and the focus
// order of its rows.
#include <algorithm>
#include <cstdlib>

#include "cadplugin/tools/property_grid/property_grid.h"
#include "platform/ui/paint/control_codes.h"
#include "platform/ui/windows/mouse_capture.h"

namespace ui = platform::ui;
using platform::ui::contains;
using platform::ui::Rect;

namespace {

// The gutter is taken within this distance of its line.
constexpr int kGutterGripPx = 2;
// OnMouseWheel multiplies whole notches by this, and each of the resulting lines is one row, as
// with the scroll bar's arrows.
constexpr int kWheelLinesPerNotch = 3;

}  // namespace

// Scrolling

void CPropertyGrid::OnVScroll(int code, int position) {
  // Leaves before the focus is touched, so an open editor survives the message that ends a scroll.
  if (!scrollShown_ || code == ui::SB_ENDSCROLL)
    return;
  // Taking the focus makes an open in-place editor commit through OnTextDone while its item is
  // still selected. This also happens when the position turns out not to change.
  ui::set_focus(hwnd());
  // The bar's maximum is the height of the whole content, so the largest offset is that less one
  // page: 500 px of rows in a 200 px window stop at 300.
  int content = scrollBar_ ? scrollBar_->max() : 0;
  int page = client_rect().height();
  int maxPos = content - page;
  int current = scrollPos_;
  int target = current;
  switch (code) {
    case ui::SB_LINEUP:
      target = std::clamp(current - rowHeight_, 0, std::max(0, maxPos));
      break;
    case ui::SB_LINEDOWN:
      target = std::clamp(current + rowHeight_, 0, std::max(0, maxPos));
      break;
    case ui::SB_PAGEUP:
      target = std::clamp(current - page, 0, std::max(0, maxPos));
      break;
    case ui::SB_PAGEDOWN:
      target = std::clamp(current + page, 0, std::max(0, maxPos));
      break;
    case ui::SB_TOP:
      target = 0;
      break;
    case ui::SB_BOTTOM:
      target = maxPos;
      break;
    case ui::SB_THUMBPOSITION:
    case ui::SB_THUMBTRACK:
      // A thumb that has not moved, or is pulled further past an end already reached, stops here.
      // ScrollTo would otherwise close an open drop-down list for nothing.
      if (position == current || (current <= 0 && position < current) ||
          (current >= maxPos && position > current))
        return;
      // The row asked for comes to the top as far as the range allows.
      target = std::clamp(position, 0, std::max(0, maxPos));
      break;
    default:
      return;
  }
  // Runs even when the target equals the current offset, so a line up at the top still closes a
  // drop-down list.
  ScrollTo(target);
}

// Does no clamping of its own; the position has to be in range already. The editor is destroyed
// because it was placed over its row at the old offset.
void CPropertyGrid::ScrollTo(int position) {
  scrollPos_ = position;
  if (scrollBar_)
    scrollBar_->set_pos(position);
  DestroyEditor();
  Repaint();
}

void CPropertyGrid::OnMouseWheel(int delta) {
  // Evaluated from the left in integers: a delta of two notches gives 2 * 3 = 6 rows, and less
  // than one notch gives 0. Each row goes through OnVScroll, which stops at the ends.
  int steps = std::abs(delta) / ui::WHEEL_DELTA * kWheelLinesPerNotch;
  for (int i = 0; i < steps; ++i)
    OnVScroll(delta > 0 ? ui::SB_LINEUP : ui::SB_LINEDOWN, 0);
}

// Mouse

void CPropertyGrid::OnLButtonDown(Point p) {
  // The focus goes first, so that an in-place editor stores its text in the item it was opened
  // for, before the code below changes the selection. The item is looked up only afterwards,
  // because that commit reports to the owner.
  ui::set_focus(hwnd());
  DestroyEditor();
  PropertyItem* selected = FindItem(selectedItem_);
  if (selected && contains(buttonRect_, p)) {
    if (selected->kind == KindCheck && selected->enabled) {
      selected->flag = !selected->flag;
      ReportChanged(selected->id);
    } else {
      // A press on the button only arms it. OnLButtonUp opens the editor if the pointer is still
      // inside, and the capture brings the release here even from outside the window.
      buttonPressed_ = pointerInButton_ = true;
      ui::set_capture(hwnd());
    }
  } else if (selected && contains(listButtonRect_, p) && selected->kind == KindList &&
             selected->enabled) {
    // Towards the owner this message carries the item's id; the in-place editor sends the same
    // message to the grid with a pointer to its text.
    platform::win::send_message(Owner(), WM_GRID_TEXT_DONE, static_cast<ui::WParam>(selected->id),
                                0);
  } else if (selected && selected->kind == KindCustom && GetEditMode(*selected) == EditCustom &&
             selected->handler->OnLButtonDown(selected->valueRect, p)) {
    // The handler accepted the press, so the moves and the release go to it until the button comes
    // up.
    customCapture_ = true;
    ui::set_capture(hwnd());
  } else if (std::abs(p.x - gutter_) <= kGutterGripPx) {
    // Tested before the rows, so a press within 2 px of the line drags the gutter whichever row
    // lies there: with the gutter at 100, x from 98 to 102.
    ui::set_window_cursor(hwnd(), ui::IDC_SIZEWE);
    gutterDragging_ = true;
    dragPoint_ = p;
    ui::set_capture(hwnd());
  } else {
    // Both are cleared before the search, so a click on no row leaves nothing selected. The old
    // button rectangle goes too, or it could take a click meant for another row.
    focusedSection_ = selectedItem_ = -1;
    buttonRect_ = Rect{};
    for (auto& section : sections_) {
      if (contains(section.boxRect, p)) {
        section.collapsed = !section.collapsed;
        focusedSection_ = section.id;
        RecalcScrollBar();
        return;
      }
      if (contains(section.titleRect, p)) {
        focusedSection_ = section.id;
        Repaint();
        return;
      }
    }
    for (auto& section : sections_) {
      if (section.collapsed)
        continue;
      for (auto& item : section.items) {
        if (!contains(item.nameRect, p) && !contains(item.valueRect, p))
          continue;
        selectedItem_ = item.id;
        if (contains(item.valueRect, p)) {
          int mode = GetEditMode(item);
          // The editor opens on the release, not here. For other modes, such as a list with its
          // own buttons, a click on the value only selects.
          valueClickArmed_ = mode == EditInPlace || mode == EditDropDown;
          if (item.kind == KindCheck && item.enabled &&
              contains(GetCheckBoxRect(item.valueRect), p)) {
            item.flag = !item.flag;
            // The id is copied and the item left alone after the report, as the owner may change
            // the grid's items in answer to it.
            int id = item.id;
            Repaint();
            ReportChanged(id);
            return;
          }
        }
        Repaint();
        return;
      }
    }
  }
  Repaint();
}

void CPropertyGrid::OnMouseMove(Point p) {
  if (customCapture_) {
    if (PropertyItem* item = FindItem(selectedItem_); item && item->handler)
      item->handler->OnMouseMove(item->valueRect, p);
    Repaint();
  } else if (buttonPressed_) {
    pointerInButton_ = contains(buttonRect_, p);
    Repaint();
  } else if (gutterDragging_) {
    int width = client_rect().width();
    // Keeps the gutter between one and four fifths of the width: 64 to 256 in a window 320 px
    // wide.
    gutter_ = std::clamp(gutter_ + p.x - dragPoint_.x, width / 5, width * 4 / 5);
    // The next move then adds only its own distance.
    dragPoint_ = p;
    ui::set_window_cursor(hwnd(), ui::IDC_SIZEWE);
    Repaint();
  } else if (editor() == ui::kNoWindow) {
    ui::set_window_cursor(
        hwnd(), std::abs(p.x - gutter_) <= kGutterGripPx ? ui::IDC_SIZEWE : ui::IDC_ARROW);
  }
}

void CPropertyGrid::OnLButtonUp(Point p) {
  if (customCapture_) {
    // The drag is over for the grid before the handler hears of the release, so whatever it does
    // then starts from a grid without capture.
    customCapture_ = false;
    ui::release_capture();
    Repaint();
    if (PropertyItem* item = FindItem(selectedItem_); item && item->handler)
      item->handler->OnLButtonUp(item->valueRect, p);
  } else if (buttonPressed_ || valueClickArmed_) {
    // Kept aside because the flags are cleared before the decision below, which also refuses
    // disabled items.
    bool armed = valueClickArmed_;
    buttonPressed_ = pointerInButton_ = valueClickArmed_ = false;
    ui::release_capture();
    Repaint();
    PropertyItem* item = FindItem(selectedItem_);
    if (item && item->enabled &&
        (contains(buttonRect_, p) || (armed && contains(item->valueRect, p))))
      OpenEditor();
  } else if (gutterDragging_) {
    gutterDragging_ = false;
    ui::release_capture();
    ui::set_window_cursor(hwnd(), ui::IDC_ARROW);
  }
}

void CPropertyGrid::OpenEditor() {
  PropertyItem* item = FindItem(selectedItem_);
  if (!item)
    return;
  const Rect r = buttonRect_;
  switch (GetEditMode(*item)) {
    case EditDropDown:
      if (item->kind == KindDate)
        OpenCalendar(r);
      else if (item->kind == KindCombo || item->kind == KindBool)
        OpenDropDown(r);
      else if (item->kind == KindCustom)
        item->handler->ShowDropDown(Rect{gutter_, r.top, r.right, r.bottom});
      break;
    case EditDropDownButton:
      OpenDropDown(r);
      break;
    case EditInPlace:
      // Inset by 1 px on the left and 2 px at the top: {100, 20, 300, 40} becomes {101, 22, 300,
      // 40}.
      OpenInPlaceEditor(Rect{r.left + 1, r.top + 2, r.right, r.bottom});
      break;
    case EditDialog:
      EditItemInDialog();
      break;
    default:
      break;
  }
}

void CPropertyGrid::OnLButtonDblClk(Point) {
  // The second press of a double click closes an open editor like the first did.
  DestroyEditor();
  PropertyItem* item = FindItem(selectedItem_);
  if (!item) {
    if (PropertySection* section = FindSection(focusedSection_)) {
      section->collapsed = !section->collapsed;
      RecalcScrollBar();
    }
    return;
  }
  // A disabled item keeps its value: nothing of it opens or changes.
  if (!item->enabled)
    return;
  int id = item->id;
  if (item->kind == KindCombo || item->kind == KindList) {
    // An undefined item has no choice to step on from, and an empty list would make the remainder
    // below divide by zero.
    if (item->undefined || item->options.empty())
      return;
    // Three options go 0, 1, 2 and back to 0.
    item->index = (item->index + 1) % static_cast<int>(item->options.size());
    ReportChanged(id);
    Repaint();
  } else if (item->kind == KindBool) {
    if (item->undefined)
      return;
    item->flag = !item->flag;
    ReportChanged(id);
    Repaint();
  } else if (GetEditMode(*item) == EditDialog) {
    EditItemInDialog();
  }
}

// Keyboard

void CPropertyGrid::OnChar(char32_t c) {
  switch (c) {
    case '*':
      ExpandAll(true);
      break;
    case '/':
      ExpandAll(false);
      break;
    case '+':
    case '-':
      if (FindSection(focusedSection_))
        ExpandSection(focusedSection_, c == '+');
      break;
    default:
      break;
  }
}

void CPropertyGrid::OnKeyDown(int vk) {
  // Null while an item is selected, so Left and Right then just move the focus like Up and Down.
  PropertySection* section = FindSection(focusedSection_);
  switch (vk) {
    case ui::VK_DOWN:
      FocusNext();
      break;
    case ui::VK_UP:
      FocusPrevious();
      break;
    case ui::VK_RIGHT:
      if (section && section->collapsed)
        ExpandSection(section->id, true);
      else
        FocusNext();
      break;
    case ui::VK_LEFT:
      if (section && !section->collapsed)
        ExpandSection(section->id, false);
      else
        FocusPrevious();
      break;
    default:
      break;
  }
}

// Focus order: each section row, then its items when it is expanded.

namespace {

// Pairs of section index and item index, with -1 for the section's own row. An expanded section of
// two items followed by a collapsed one gives (0,-1), (0,0), (0,1), (1,-1). These are indexes, not
// ids, so they hold only until the sections change.
std::vector<std::pair<int, int>> focus_order(const std::vector<PropertySection>& sections) {
  std::vector<std::pair<int, int>> order;
  for (int s = 0; s < static_cast<int>(sections.size()); ++s) {
    order.emplace_back(s, -1);
    if (!sections[s].collapsed)
      for (int i = 0; i < static_cast<int>(sections[s].items.size()); ++i)
        order.emplace_back(s, i);
  }
  return order;
}

}  // namespace

std::optional<std::pair<int, int>> CPropertyGrid::FindNextFocus() const {
  auto order = focus_order(sections_);
  if (order.empty())
    return std::nullopt;
  for (std::size_t k = 0; k < order.size(); ++k) {
    auto [s, i] = order[k];
    bool focused =
        i < 0 ? sections_[s].id == focusedSection_ : sections_[s].items[i].id == selectedItem_;
    if (focused)
      return order[(k + 1) % order.size()];
  }
  // Nothing focused, or an item hidden in a collapsed section: start at the first row.
  return order.front();
}

void CPropertyGrid::FocusNext() {
  if (auto next = FindNextFocus())
    FocusElement(*next);
}

void CPropertyGrid::FocusPrevious() {
  auto order = focus_order(sections_);
  for (std::size_t k = 0; k < order.size(); ++k) {
    // Looks for the element whose successor has the focus. At the last k the successor is element
    // 0, so going up from the first row wraps to the last. With no focus nothing matches and
    // nothing moves.
    auto [s, i] = order[(k + 1) % order.size()];
    bool focused =
        i < 0 ? sections_[s].id == focusedSection_ : sections_[s].items[i].id == selectedItem_;
    if (focused) {
      FocusElement(order[k]);
      return;
    }
  }
}

// Sets one of the two ids and clears the other, so a section and an item are never both focused
// after it.
void CPropertyGrid::FocusElement(std::pair<int, int> element) {
  auto [s, i] = element;
  if (i < 0) {
    focusedSection_ = sections_[s].id;
    selectedItem_ = -1;
  } else {
    focusedSection_ = -1;
    selectedItem_ = sections_[s].items[i].id;
  }
  ScrollFocusIntoView();
  Repaint();
}

void CPropertyGrid::ScrollFocusIntoView() {
  Rect row;
  if (PropertySection* section = FindSection(focusedSection_))
    row = section->titleRect;
  else if (PropertyItem* item = FindItem(selectedItem_))
    row = item->nameRect;
  else
    return;
  Rect client = client_rect();
  int top = std::max(row.top, client.top);
  int bottom = std::min(row.bottom, client.bottom);
  // The overlap of row and window is shorter than a row when the row is cut off, and negative when
  // it is out of sight. With rows of 20 px, a row at 190 to 210 in a 200 px window overlaps by 10,
  // so the grid scrolls on by 190 and the row comes to the top, as far as the range allows.
  if (bottom - top != rowHeight_)
    OnVScroll(ui::SB_THUMBPOSITION, scrollPos_ + row.top);
}
