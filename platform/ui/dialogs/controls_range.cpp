/*
 * Turns mouse, wheel, key and set/get messages into a bounded number or a calendar date, and
 * paints the result. Input by the person goes through move_by_person, step or select, which store
 * the new value first and then tell the parent, so the parent can read it back while handling the
 * notice; the setters for code only store and repaint. Painting and hit testing share their
 * geometry: pos_at reverses the mapping that places the thumb, and day_rect serves both the drawn
 * cells and the clicks. The date code indexes tables by month, so a month has to be 1 to 12 before
 * it gets here.
 */
#include "platform/ui/dialogs/controls_range.h"

#include <algorithm>
#include <cstdio>

#include "platform/ui/paint/control_codes.h"
#include "platform/ui/paint/visual_manager.h"

namespace platform::ui {
namespace {

// Length of the thumb along its track. pos_at and both thumb painters use it, so that a click and
// the drawn thumb agree.
constexpr int kThumbPx = 10;

// 0 is Sunday (Zeller's congruence through the days from a fixed Sunday).
int weekday(int year, int month, int day) {
  // One offset per month, January first. January and February count with the year before, so that
  // a leap day affects only the dates after it.
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3)
    year -= 1;
  // For 1 January 2000 the year becomes 1999, and 1999 + 499 - 19 + 4 + 0 + 1 = 2484, which leaves
  // 6, a Saturday.
  return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

}  // namespace

// ProgressBar

void ProgressBar::set_range32(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
  // The bounds are stored as given, even reversed. std::clamp is undefined when its low bound
  // exceeds its high one, hence the min and max here and in set_pos.
  pos_ = std::clamp(pos_, std::min(lower_, upper_), std::max(lower_, upper_));
  invalidate();
}

int ProgressBar::set_pos(int pos) {
  int previous = pos_;
  pos_ = std::clamp(pos, std::min(lower_, upper_), std::max(lower_, upper_));
  // A download sets the position after every block, mostly to where it stands.
  if (pos_ != previous)
    invalidate();
  return previous;
}

LResult ProgressBar::window_proc(Uint message, WParam wparam, LParam lparam) {
  switch (message) {
    case PBM_SETRANGE32:
      set_range32(static_cast<int>(wparam), static_cast<int>(lparam));
      return 0;
    case PBM_SETPOS:
      return set_pos(static_cast<int>(wparam));
    case PBM_GETPOS:
      return pos_;
    case PBM_GETRANGE:
      return wparam ? lower_ : upper_;
    default:
      return Control::window_proc(message, wparam, lparam);
  }
}

void ProgressBar::on_paint(Canvas& canvas) {
  const auto colours = visual_manager().colours();
  Rect r = client_rect();
  canvas.fill_rect(r, colours.window);
  // Widened before subtracting, because the distance between two 32-bit bounds may not fit an int;
  // the product below needs the room too.
  long long span = static_cast<long long>(upper_) - lower_;
  // The border takes a pixel on both sides. With range 0 to 100, position 25 and width 202 this is
  // 25 * 200 / 100 = 50 pixels. An empty or reversed range shows no bar.
  int filled =
      span > 0 ? static_cast<int>((static_cast<long long>(pos_) - lower_) * (r.width() - 2) / span)
               : 0;
  canvas.fill_rect(Rect{1, 1, 1 + filled, r.bottom - 1}, colours.accent);
  canvas.frame_rect(r, colours.border);
}

// RangeControl

void RangeControl::set_range(int min, int max) {
  min_ = min;
  // An upper bound below min is raised to it, so 5 to 3 becomes 5 to 5. This keeps min_ <= max_,
  // which the clamps in this class rely on.
  max_ = std::max(min, max);
  pos_ = std::clamp(pos_, min_, max_);
  invalidate();
}

void RangeControl::set_pos(int pos) {
  pos_ = std::clamp(pos, min_, max_);
  invalidate();
}

bool RangeControl::vertical() const {
  // Trackbars and scroll bars have separate style bits for vertical; jumps_to_click() tells which
  // kind this is.
  return style() & (jumps_to_click() ? TBS_VERT : SBS_VERT);
}

// Maps a point to the position whose thumb would be centred on it. With width 110 and range 0 to
// 100 the thumb can travel 100 pixels, so x = 55 gives 50. Points beyond the ends give min_ or
// max_, and a control no longer than the thumb gives min_.
int RangeControl::pos_at(Point p) const {
  Rect r = client_rect();
  int length = (vertical() ? r.height() : r.width()) - kThumbPx;
  int at = (vertical() ? p.y : p.x) - kThumbPx / 2;
  if (length <= 0)
    return min_;
  return min_ + static_cast<int>(static_cast<long long>(std::clamp(at, 0, length)) * (max_ - min_) /
                                 length);
}

// Callers may pass a position outside the range, since it is clamped here. When the clamped
// position is the current one, as with a key press at the end of the range, no message is sent.
void RangeControl::move_by_person(int pos, int code) {
  int clamped = std::clamp(pos, min_, max_);
  if (clamped == pos_)
    return;
  set_pos(clamped);
  Uint message = vertical() ? WM_VSCROLL : WM_HSCROLL;
  // The high word carries only the low 16 bits of the position: 70000 arrives as 4464 and -1 as
  // 65535. A parent with a wider range has to ask the control for its position.
  WParam w = (static_cast<WParam>(pos_ & 0xFFFF) << 16) | static_cast<WParam>(code);
  win::send_message(win::get_parent(hwnd()), message, w, static_cast<LParam>(hwnd()));
}

LResult RangeControl::window_proc(Uint message, WParam wparam, LParam lparam) {
  switch (message) {
    case WM_LBUTTONDOWN: {
      // A scroll bar moves one whole page toward the point and may pass it: from 50 with page 10,
      // a click at 55 goes to 60. A click that maps to the current position moves nothing.
      int target = pos_at(point_from_lparam(lparam));
      if (jumps_to_click())
        move_by_person(target, SB_THUMBPOSITION);
      else if (target > pos_)
        move_by_person(pos_ + page_, SB_PAGERIGHT);
      else if (target < pos_)
        move_by_person(pos_ - page_, SB_PAGELEFT);
      dragging_ = true;
      return 0;
    }
    case WM_MOUSEMOVE:
      // The button state is tested as well, so a dragging_ left set by a button-up that did not
      // arrive here moves nothing.
      if (dragging_ && (wparam & MK_LBUTTON))
        move_by_person(pos_at(point_from_lparam(lparam)), SB_THUMBPOSITION);
      return 0;
    case WM_LBUTTONUP:
      dragging_ = false;
      return 0;
    case WM_MOUSEWHEEL:
      // The cast to 16 bits restores the sign of the wheel amount, so turning away from the person
      // lowers the position. Amounts smaller than WHEEL_DELTA divide to 0 and have no effect.
      move_by_person(pos_ - static_cast<std::int16_t>((wparam >> 16) & 0xFFFF) / WHEEL_DELTA,
                     SB_LINELEFT);
      return 0;
    case win::WM_KEYDOWN:
      switch (wparam) {
        case VK_LEFT:
        case VK_UP:
          move_by_person(pos_ - 1, SB_LINELEFT);
          break;
        case VK_RIGHT:
        case VK_DOWN:
          move_by_person(pos_ + 1, SB_LINERIGHT);
          break;
        case VK_PRIOR:
          move_by_person(pos_ - page_, SB_PAGELEFT);
          break;
        case VK_NEXT:
          move_by_person(pos_ + page_, SB_PAGERIGHT);
          break;
        case VK_HOME:
          move_by_person(min_, SB_THUMBPOSITION);
          break;
        case VK_END:
          move_by_person(max_, SB_THUMBPOSITION);
          break;
        default:
          forward_dialog_key(static_cast<int>(wparam));
      }
      return 0;
    case SBM_SETPOS:  // TBM_SETPOS has another number; both set without notice
    case TBM_SETPOS:
      // The scroll bar message carries the position in wparam, the trackbar one in lparam. The
      // answer is the new position after clamping.
      set_pos(static_cast<int>(message == SBM_SETPOS ? wparam : lparam));
      return pos_;
    case SBM_GETPOS:
    case TBM_GETPOS:
      return pos_;
    default:
      return Control::window_proc(message, wparam, lparam);
  }
}

void ScrollBar::on_paint(Canvas& canvas) {
  const auto colours = visual_manager().colours();
  Rect r = client_rect();
  canvas.fill_rect(r, colours.face);
  // At least 1, so that a range of a single value does not divide by zero; the thumb then stays at
  // the start.
  int span = std::max(1, max() - min());
  if (vertical()) {
    int y = (pos() - min()) * (r.height() - kThumbPx) / span;
    canvas.fill_rect(Rect{2, y, r.right - 2, y + kThumbPx}, colours.border);
  } else {
    int x = (pos() - min()) * (r.width() - kThumbPx) / span;
    canvas.fill_rect(Rect{x, 2, x + kThumbPx, r.bottom - 2}, colours.border);
  }
}

void Trackbar::on_paint(Canvas& canvas) {
  const auto colours = visual_manager().colours();
  Rect r = client_rect();
  int span = std::max(1, max() - min());
  int x = (pos() - min()) * (r.width() - kThumbPx) / span;
  // The groove is inset by half a thumb at both ends, because the thumb's centre travels exactly
  // that stretch.
  canvas.fill_rect(
      Rect{kThumbPx / 2, r.height() / 2 - 2, r.right - kThumbPx / 2, r.height() / 2 + 2},
      colours.border);
  canvas.fill_rect(Rect{x, 2, x + kThumbPx, r.bottom - 2}, colours.accent);
}

// Dates

int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[(month - 1) % 12];
}

// Works for either sign and keeps the time of day. Forward, 31 January 2024 plus 30 makes day 61,
// less 31 is 30 February, less 29 is 1 March.
DateTime add_days(const DateTime& date, int days) {
  DateTime out = date;
  out.day += days;
  while (out.day < 1) {
    // Going back, the month changes before its days are added, since the borrowed days are those
    // of the earlier month: 3 March 2023 less 7 is day -4, plus February's 28 gives 24 February.
    if (--out.month < 1) {
      out.month = 12;
      --out.year;
    }
    out.day += days_in_month(out.year, out.month);
  }
  while (out.day > days_in_month(out.year, out.month)) {
    out.day -= days_in_month(out.year, out.month);
    if (++out.month > 12) {
      out.month = 1;
      ++out.year;
    }
  }
  return out;
}

// Changes the field chosen by field_. Only the day carries into other fields, through add_days;
// month, hour, minute and second wrap in place, so December goes to January of the same year.
void DateTimePicker::step(int delta) {
  DateTime t = time_;
  switch (field_) {
    case 0:
      t.year += delta;
      break;
    case 1:
      // Adding 12 keeps the left side of % from being negative: January with delta -1 gives (0 - 1
      // + 12) % 12 + 1 = 12.
      t.month = (t.month - 1 + delta + 12) % 12 + 1;
      break;
    case 2:
      t = add_days(t, delta);
      break;
    case 3:
      t.hour = (t.hour + delta + 24) % 24;
      break;
    case 4:
      t.minute = (t.minute + delta + 60) % 60;
      break;
    default:
      t.second = (t.second + delta + 60) % 60;
      break;
  }
  // A new month or year may lack the old day: 31 January moved up a month becomes the last of
  // February, and 29 February moved up a year becomes the 28th.
  t.day = std::min(t.day, days_in_month(t.year, t.month));
  time_ = t;
  invalidate();
  notify_parent_code(DTN_DATETIMECHANGE);
}

LResult DateTimePicker::window_proc(Uint message, WParam wparam, LParam lparam) {
  if (message == win::WM_KEYDOWN) {
    switch (wparam) {
      case VK_LEFT:
        // field_ stays within 0 to 5, the fields step knows. Nothing painted depends on it, so no
        // repaint follows.
        field_ = std::max(0, field_ - 1);
        break;
      case VK_RIGHT:
        field_ = std::min(5, field_ + 1);
        break;
      case VK_UP:
        step(1);
        break;
      case VK_DOWN:
        step(-1);
        break;
      default:
        forward_dialog_key(static_cast<int>(wparam));
    }
    return 0;
  }
  if (message == WM_MOUSEWHEEL) {
    // One step per message, whatever the wheel amount.
    step(static_cast<std::int16_t>((wparam >> 16) & 0xFFFF) > 0 ? 1 : -1);
    return 0;
  }
  return Control::window_proc(message, wparam, lparam);
}

void DateTimePicker::on_paint(Canvas& canvas) {
  const auto colours = visual_manager().colours();
  Rect r = client_rect();
  canvas.fill_rect(r, colours.window);
  canvas.frame_rect(r, colours.border);
  char shown[40];
  // In Win32 DTS_TIMEFORMAT has several bits and shares one with DTS_UPDOWN, so the whole value is
  // compared; a test for nonzero would also match an up-down date picker.
  if ((style() & DTS_TIMEFORMAT) == DTS_TIMEFORMAT)
    std::snprintf(shown, sizeof shown, "%02d:%02d:%02d", time_.hour, time_.minute, time_.second);
  else
    std::snprintf(shown, sizeof shown, "%04d-%02d-%02d %02d:%02d:%02d", time_.year, time_.month,
                  time_.day, time_.hour, time_.minute, time_.second);
  canvas.select_font(font());
  canvas.set_text_colour(colours.text);
  canvas.draw_text(shown, Rect{4, 0, r.right, r.bottom}, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

int MonthCalendar::cell_width() const {
  return std::max(1, client_rect().width() / 7);
}
int MonthCalendar::cell_height() const {
  // Below the title line come seven rows: the weekday names and up to six weeks. A month of 31
  // days that starts on a Saturday needs all six.
  return std::max(1, (client_rect().height() - line_height()) / 7);
}

Rect MonthCalendar::day_rect(int day) const {
  int first = weekday(selection_.year, selection_.month, 1);
  // Cells count from the Sunday of the first week. January 2000 starts on a Saturday (6), so day 2
  // is cell 7: second week, first column.
  int cell = first + day - 1;
  int top = line_height() + cell_height() * (1 + cell / 7);
  int left = cell_width() * (cell % 7);
  return Rect{left, top, left + cell_width(), top + cell_height()};
}

void MonthCalendar::select(const DateTime& date) {
  // The comparison includes the time of day. Choosing the selected date again sends no notice.
  if (date == selection_)
    return;
  selection_ = date;
  invalidate();
  notify_parent_code(MCN_SELCHANGE);
}

LResult MonthCalendar::window_proc(Uint message, WParam wparam, LParam lparam) {
  switch (message) {
    case WM_LBUTTONDOWN: {
      Point p = point_from_lparam(lparam);
      for (int day = 1; day <= days_in_month(selection_.year, selection_.month); ++day)
        if (contains(day_rect(day), p)) {
          // Copying the selection keeps its month, year and time. Clicks on the title, the weekday
          // names or empty cells match no day and change nothing.
          DateTime chosen = selection_;
          chosen.day = day;
          select(chosen);
        }
      return 0;
    }
    case win::WM_KEYDOWN:
      switch (wparam) {
        case VK_LEFT:
          select(add_days(selection_, -1));
          break;
        case VK_RIGHT:
          select(add_days(selection_, 1));
          break;
        case VK_UP:
          select(add_days(selection_, -7));
          break;
        case VK_DOWN:
          select(add_days(selection_, 7));
          break;
        case VK_PRIOR:
        case VK_NEXT: {
          DateTime d = selection_;
          d.month += wparam == VK_NEXT ? 1 : -1;
          if (d.month > 12) {
            d.month = 1;
            ++d.year;
          }
          if (d.month < 1) {
            d.month = 12;
            --d.year;
          }
          // Limits the day to the new month, so Page Up from 31 March lands on the last day of
          // February.
          d.day = std::min(d.day, days_in_month(d.year, d.month));
          select(d);
          break;
        }
        default:
          forward_dialog_key(static_cast<int>(wparam));
      }
      return 0;
    default:
      return Control::window_proc(message, wparam, lparam);
  }
}

void MonthCalendar::on_paint(Canvas& canvas) {
  const auto colours = visual_manager().colours();
  Rect r = client_rect();
  canvas.fill_rect(r, colours.window);
  canvas.frame_rect(r, colours.border);
  canvas.select_font(font());
  char title[32];
  std::snprintf(title, sizeof title, "%04d年%d月", selection_.year, selection_.month);
  canvas.set_text_colour(colours.text);
  canvas.draw_text(title, Rect{0, 0, r.right, line_height()},
                   DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // Sunday comes first, to match the columns that day_rect derives from weekday().
  static const char* names[] = {"日", "一", "二", "三", "四", "五", "六"};
  for (int i = 0; i < 7; ++i)
    canvas.draw_text(names[i],
                     Rect{i * cell_width(), line_height(), (i + 1) * cell_width(),
                          line_height() + cell_height()},
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  for (int day = 1; day <= days_in_month(selection_.year, selection_.month); ++day) {
    Rect cell = day_rect(day);
    if (day == selection_.day)
      canvas.fill_rect(cell, colours.accent);
    // Set for every day, because the selected one is drawn in the window colour over its accent
    // fill and the next has to return to the text colour.
    canvas.set_text_colour(day == selection_.day ? colours.window : colours.text);
    canvas.draw_text(std::to_string(day), cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

}  // namespace platform::ui
