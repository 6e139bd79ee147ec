/*
 * Turns window messages into state changes for static texts, edits and buttons, and paints each
 * from that state. Each window_proc handles the messages it knows and passes the rest to
 * Control::window_proc. In an edit, typing and deleting meet in replace_sel, which works on UTF-32
 * characters, moves the caret and lets changed store the text as UTF-8 and send EN_CHANGE. In a
 * button, mouse, space bar and BM_CLICK meet in click, which updates the check state before it
 * tells the parent. Colours come from the visual manager unless a control was given its own.
 */
#include "platform/ui/dialogs/controls_basic.h"

#include <algorithm>

#include "platform/ui/paint/system_colours.h"
#include "platform/ui/paint/visual_manager.h"
#include "platform/ui/windows/mouse_capture.h"
#include "platform/win/messages.h"

namespace platform::ui {

void Static::set_bitmap(Image bitmap) {
  bitmap_ = std::move(bitmap);
  invalidate();
}

// A bitmap wins over the etched line, and both win over the text, so a static with a bitmap shows
// no text. The bitmap is drawn at its own size from the top left corner, not scaled to the
// control.
void Static::on_paint(Canvas& canvas) {
  Rect r = client_rect();
  if (!bitmap_.empty()) {
    canvas.draw_image(bitmap_, Rect{0, 0, bitmap_.width(), bitmap_.height()});
    return;
  }
  if ((style() & SS_TYPEMASK) == SS_ETCHEDHORZ) {
    // A shadow line over a highlight line along the control's top edge; no text.
    canvas.fill_rect(Rect{0, 0, r.right, 1}, get_sys_color(COLOR_BTNSHADOW));
    canvas.fill_rect(Rect{0, 1, r.right, 2}, get_sys_color(COLOR_BTNHIGHLIGHT));
    return;
  }
  canvas.select_font(font());
  canvas.set_text_colour(text_colour_.value_or(visual_manager().colours().text));
  // The low two bits of the style hold the alignment; whatever is neither centre nor right is
  // drawn from the left.
  Uint align = (style() & 0x3) == SS_CENTER  ? DT_CENTER
               : (style() & 0x3) == SS_RIGHT ? DT_RIGHT
                                             : DT_LEFT;
  canvas.draw_text(text(), r, align | DT_WORDBREAK);
}

// Without SS_NOTIFY the button release goes on to the base class and the parent gets no
// STN_CLICKED from here.
LResult Static::window_proc(Uint message, WParam wparam, LParam lparam) {
  if (message == WM_LBUTTONUP && (style() & SS_NOTIFY)) {
    notify_parent(STN_CLICKED);
    return 0;
  }
  return Control::window_proc(message, wparam, lparam);
}

void Edit::set_read_only(bool read_only) {
  Uint s = style();
  // Only a missing window fails, and then there is no style to change.
  (void)win::set_style(hwnd(), read_only ? (s | ES_READONLY) : (s & ~ES_READONLY));
}

// Positions count characters, not UTF-8 bytes. A negative or too large end means the end of the
// text, so (0, -1) on "abc" selects 0 to 3. Reversed bounds are allowed: (5, 2) on ten characters
// selects 2 to 5 with the anchor at 5, so Shift and an arrow key then move the end at 2.
void Edit::set_sel(int start, int end) {
  int length = static_cast<int>(to_u32(text()).size());
  if (start < 0) {  // EM_SETSEL -1: no selection, caret kept
    sel_start_ = sel_end_;
    return;
  }
  if (end < 0 || end > length)
    end = length;
  start = std::min(start, length);
  anchor_ = start;
  sel_start_ = std::min(start, end);
  sel_end_ = std::max(start, end);
}

// With an empty selection this inserts at the caret; with an empty replacement it deletes.
// Replacing 1 to 3 of "hello" with "X" gives "hXlo" and the caret at 2. The selection is collapsed
// before changed runs, so it already fits the new text when EN_CHANGE goes out.
void Edit::replace_sel(std::string_view replacement) {
  std::u32string current = to_u32(text());
  std::u32string inserted = to_u32(replacement);
  current.replace(sel_start_, sel_end_ - sel_start_, inserted);
  sel_start_ = sel_end_ = anchor_ = sel_start_ + static_cast<int>(inserted.size());
  changed(std::move(current));
}

void Edit::changed(std::u32string now) {
  set_text(to_utf8(now));
  notify_parent(EN_CHANGE);
}

void Edit::type_char(char32_t c) {
  if (read_only())
    return;
  if (c == '\b') {
    // With nothing selected, Backspace first selects the character before the caret, so the same
    // empty replacement serves both cases.
    if (sel_start_ == sel_end_ && sel_start_ > 0)
      --sel_start_;
    replace_sel("");
    return;
  }
  // Enter breaks the line in a multi-line edit only. The break is stored as two characters, so the
  // caret moves on by two.
  if (c == '\r') {
    if (style() & ES_MULTILINE)
      replace_sel("\r\n");
    return;
  }
  // The other control characters, such as Tab or those typed with Ctrl, must not end up in the
  // text.
  if (c < 0x20)
    return;
  if ((style() & ES_NUMBER) && (c < '0' || c > '9'))
    return;  // the real edit beeps and refuses
  replace_sel(to_utf8(std::u32string(1, c)));
}

void Edit::key(int vk, bool shift) {
  int length = static_cast<int>(to_u32(text()).size());
  if (vk == VK_DELETE) {
    if (!read_only()) {
      if (sel_start_ == sel_end_ && sel_end_ < length)
        ++sel_end_;
      replace_sel("");
    }
    return;
  }
  // The caret is the end of the selection away from the anchor. With the anchor at 5 and 2 to 5
  // selected, sel_end_ equals the anchor, so the caret is 2; if the key moves it to 1, Shift makes
  // the selection 1 to 5.
  std::optional<int> moved =
      caret_after_key(vk, (sel_end_ != anchor_) ? sel_end_ : sel_start_, length);
  if (!moved)
    return;
  int caret = *moved;
  if (shift) {
    sel_start_ = std::min(anchor_, caret);
    sel_end_ = std::max(anchor_, caret);
  } else {
    // Without Shift the selection collapses and the anchor follows the caret, ready for the next
    // extension.
    sel_start_ = sel_end_ = anchor_ = caret;
  }
}

LResult Edit::window_proc(Uint message, WParam wparam, LParam lparam) {
  switch (message) {
    case win::WM_CHAR:
      type_char(static_cast<char32_t>(wparam));
      return 0;
    case win::WM_KEYDOWN:
      // The dialog gets the key first and the edit acts on it only if the dialog did not use it.
      // Enter in a multi-line edit is held back from the dialog; its line break arrives as a
      // WM_CHAR.
      if (!((style() & ES_MULTILINE) && wparam == VK_RETURN) &&
          forward_dialog_key(static_cast<int>(wparam)))
        return 0;
      key(static_cast<int>(wparam), key_down(VK_SHIFT));
      return 0;
    case win::WM_SETFOCUS:
      set_sel(0, -1);  // a dialog selects an edit's text when it gets the focus
      return 0;
    case EM_SETSEL:
      set_sel(static_cast<int>(wparam), static_cast<int>(lparam));
      return 0;
    case EM_GETSEL:
      // The end goes in the high word and the start in the low word: a selection from 2 to 5
      // answers 0x00050002.
      return (static_cast<LResult>(sel_end_) << 16) | sel_start_;
    case EM_REPLACESEL:
      // The read-only test sits in type_char and key, so a program can still replace text in a
      // read-only edit. lparam must point to a zero-terminated string.
      replace_sel(reinterpret_cast<const char*>(lparam));
      return 0;
    case EM_SETREADONLY:
      set_read_only(wparam != 0);
      return 1;
    default:
      return Control::window_proc(message, wparam, lparam);
  }
}

void Edit::set_colours(Colour text, Colour background) {
  text_colour_ = text;
  background_colour_ = background;
  invalidate();
}

void Edit::on_paint(Canvas& canvas) {
  const auto colours = visual_manager().colours();
  Rect r = client_rect();
  // A background given by the parent replaces both the read-only and the normal colour, and the
  // border is then left out.
  canvas.fill_rect(r, background_colour_.value_or(read_only() ? colours.face : colours.window));
  if (!background_colour_)
    canvas.frame_rect(r, colours.border);
  canvas.select_font(font());
  canvas.set_text_colour(enabled() ? text_colour_.value_or(colours.text) : colours.border);
  std::string shown = text();
  // One asterisk for each character, not for each UTF-8 byte, so an accented letter shows as one.
  if (style() & ES_PASSWORD)
    shown = std::string(to_u32(shown).size(), '*');
  Rect inner{3, 2, r.right - 3, r.bottom - 2};
  if (style() & ES_MULTILINE)
    canvas.draw_text(shown, inner, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  else
    canvas.draw_text(shown, inner, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

bool Button::is_check() const {
  return kind() == BS_CHECKBOX || kind() == BS_AUTOCHECKBOX;
}

bool Button::is_radio() const {
  return kind() == BS_RADIOBUTTON || kind() == BS_AUTORADIOBUTTON;
}

void Button::set_check(int state) {
  checked_ = state;
  invalidate();
}

void Button::uncheck_group() {
  // The group: from the sibling that starts it (WS_GROUP) up to the next such sibling.
  auto siblings = win::get_children(win::get_parent(hwnd()));
  auto self = std::find(siblings.begin(), siblings.end(), hwnd());
  auto first = self;
  while (first != siblings.begin() && !(win::get_style(*first) & WS_GROUP))
    --first;
  // The first sibling's own WS_GROUP must not end the loop. With siblings A (group), B, C and D
  // (group), a click on C walks back to A, visits A, B and C, and stops at D.
  for (auto it = first; it != siblings.end(); ++it) {
    if (it != first && (win::get_style(*it) & WS_GROUP))
      break;
    // Siblings that are not a Button give null here and are passed over. Those unchecked send no
    // BN_CLICKED, since set_check only stores and repaints.
    auto* other = dynamic_cast<Button*>(Window::from_handle(*it));
    if (other && other != this && other->is_radio())
      other->set_check(BST_UNCHECKED);
  }
}

// Only the auto kinds change their own state; a plain check box or radio button leaves that to its
// parent. The state is set before BN_CLICKED, so the parent reads the new one.
void Button::click() {
  if (!enabled())
    return;
  if (kind() == BS_AUTOCHECKBOX)
    set_check(checked_ ? BST_UNCHECKED : BST_CHECKED);
  if (kind() == BS_AUTORADIOBUTTON) {
    uncheck_group();
    set_check(BST_CHECKED);
  }
  notify_parent(BN_CLICKED);
}

LResult Button::window_proc(Uint message, WParam wparam, LParam lparam) {
  switch (message) {
    case WM_LBUTTONUP:
    case BM_CLICK:
      if (kind() != BS_GROUPBOX)
        click();
      return 0;
    case WM_LBUTTONDBLCLK:
      if (kind() != BS_GROUPBOX)
        click();  // a double click is a second click for a button
      return 0;
    case win::WM_KEYDOWN:
      if (wparam == VK_SPACE) {
        click();
        return 0;
      }
      forward_dialog_key(static_cast<int>(wparam));
      return 0;
    case WM_MOUSEMOVE:
      set_hot(contains(client_rect(), point_from_lparam(lparam)));
      return 0;
    case WM_MOUSELEAVE:
      set_hot(false);
      return 0;
    case BM_GETCHECK:
      return checked_;
    case BM_SETCHECK:
      set_check(static_cast<int>(wparam));
      return 0;
    default:
      return Control::window_proc(message, wparam, lparam);
  }
}

void Button::on_paint(Canvas& canvas) {
  const auto colours = visual_manager().colours();
  Rect r = client_rect();
  canvas.select_font(font());
  canvas.set_text_colour(enabled() ? colours.text : colours.border);
  if (kind() == BS_GROUPBOX) {
    // The frame's top edge runs through the middle of the title, and the strip filled next clears
    // the part behind the text. With a 12 pixel font the frame starts at y 6 and the strip covers
    // 0 to 14.
    canvas.frame_rect(Rect{0, font().height_px / 2, r.right, r.bottom}, colours.border);
    Size extent = canvas.text_extent(text());
    canvas.fill_rect(Rect{6, 0, 10 + extent.cx, font().height_px + 2}, colours.face);
    canvas.draw_text(text(), Rect{8, 0, r.right, font().height_px + 2}, DT_LEFT | DT_SINGLELINE);
    return;
  }
  if (is_check() || is_radio()) {
    // Halving the difference and the sum separately keeps the box's full height when the
    // difference is odd: a 13 pixel box in 20 pixels would run from 3 to 16.
    Rect box{0, (r.height() - kCheckBoxPx) / 2, kCheckBoxPx, (r.height() + kCheckBoxPx) / 2};
    canvas.select_pen(Pen{colours.border});
    canvas.select_brush(Brush{colours.window});
    if (is_radio())
      canvas.ellipse(box);
    else
      canvas.rectangle(box);
    if (checked_) {
      Rect mark{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
      canvas.select_brush(Brush{colours.accent});
      canvas.select_pen(Pen{colours.accent});
      if (is_radio())
        canvas.ellipse(mark);
      else
        canvas.rectangle(mark);
    }
    canvas.draw_text(text(), Rect{kCheckBoxPx + 4, 0, r.right, r.bottom},
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  if (flat_) {
    canvas.fill_rect(r, colours.face);
  } else {
    bool is_default = kind() == BS_DEFPUSHBUTTON;
    canvas.select_pen(Pen{is_default ? colours.accent : colours.border, is_default ? 2 : 1});
    canvas.select_brush(Brush{colours.window});
    canvas.rectangle(r);
  }
  if (hot_ && hot_text_colour_ && enabled())
    canvas.set_text_colour(*hot_text_colour_);
  if (image_.empty()) {
    canvas.draw_text(text(), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  constexpr int kImageGapPx = 4;
  const Size extent = canvas.text_extent(text());
  // A button tall enough for both shows the image above its text, else beside it; either
  // way they are centred together.
  if (!text().empty() && r.height() >= image_.height() + kImageGapPx + extent.cy) {
    // A 60 pixel button with a 32 pixel image and 14 pixel text needs 32 + 4 + 14 = 50, so the
    // image starts at 5 and the text at 41.
    const int top = std::max(0, (r.height() - image_.height() - kImageGapPx - extent.cy) / 2);
    const int left = std::max(0, (r.width() - image_.width()) / 2);
    canvas.draw_image(image_, Rect{left, top, left + image_.width(), top + image_.height()});
    const int text_top = top + image_.height() + kImageGapPx;
    canvas.draw_text(text(), Rect{0, text_top, r.right, text_top + extent.cy},
                     DT_CENTER | DT_SINGLELINE);
    return;
  }
  // The gap counts only when there is text, so an image alone is centred by itself. With width
  // 100, image 16 and text 40, the image starts at 20 and the text at 40.
  const int text_px = text().empty() ? 0 : extent.cx + kImageGapPx;
  const int left = std::max(0, (r.width() - image_.width() - text_px) / 2);
  const int top = std::max(0, (r.height() - image_.height()) / 2);
  canvas.draw_image(image_, Rect{left, top, left + image_.width(), top + image_.height()});
  if (!text().empty())
    canvas.draw_text(text(), Rect{left + image_.width() + kImageGapPx, 0, r.right, r.bottom},
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void Button::set_image(Image image) {
  image_ = std::move(image);
  invalidate();
}

void Button::set_flat(bool flat) {
  flat_ = flat;
  invalidate();
}

void Button::set_hand_cursor(bool hand) {
  set_window_cursor(hwnd(), hand ? IDC_HAND : IDC_ARROW);
}

// Mouse moves call this again and again, so an unchanged state returns at once, and a repaint is
// asked for only when a hot colour makes the change visible.
void Button::set_hot(bool hot) {
  if (hot == hot_)
    return;
  hot_ = hot;
  if (hot_text_colour_)
    invalidate();
}

}  // namespace platform::ui
