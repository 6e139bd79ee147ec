// Controls that hold a value in a range: progress bar (32-bit range), scroll bar,
// trackbar, and the date controls (date and time picker, month calendar).
#pragma once

#include "platform/ui/dialogs/control.h"

namespace platform::ui {

// PBM_SETRANGE32 / PBM_SETPOS: positions are clamped to the range.
class ProgressBar : public Control {
 public:
  void set_range32(int lower, int upper);
  int lower() const { return lower_; }
  int upper() const { return upper_; }
  int set_pos(int pos);  // answers the previous position
  int pos() const { return pos_; }
  void on_paint(Canvas& canvas) override;

 protected:
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override;

 private:
  int lower_ = 0;
  int upper_ = 100;
  int pos_ = 0;
};

// Scroll bar (SBS_VERT for vertical) and trackbar (TBS_VERT). Arrow keys move by one,
// Page Up and Down by the page, Home and End to the ends; a click moves toward the
// point by a page (scroll bar) or to it (trackbar), a drag follows the mouse. Each move
// by the person sends WM_HSCROLL or WM_VSCROLL to the parent (lparam: the control).
class RangeControl : public Control {
 public:
  void set_range(int min, int max);
  int min() const { return min_; }
  int max() const { return max_; }
  void set_pos(int pos);
  int pos() const { return pos_; }
  void set_page(int page) { page_ = page < 1 ? 1 : page; }
  bool vertical() const;

 protected:
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override;
  virtual bool jumps_to_click() const = 0;
  int pos_at(Point p) const;
  void move_by_person(int pos, int code);

 private:
  int min_ = 0;
  int max_ = 100;
  int pos_ = 0;
  int page_ = 10;
  bool dragging_ = false;
};

class ScrollBar : public RangeControl {
 public:
  void on_paint(Canvas& canvas) override;

 protected:
  bool jumps_to_click() const override { return false; }
};

class Trackbar : public RangeControl {
 public:
  void on_paint(Canvas& canvas) override;

 protected:
  bool jumps_to_click() const override { return true; }
};

struct DateTime {
  int year = 2000;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool operator==(const DateTime&) const = default;
};
// The date `days` later (or earlier), through the calendar.
DateTime add_days(const DateTime& date, int days);
int days_in_month(int year, int month);

inline constexpr int DTN_DATETIMECHANGE = -759;
inline constexpr int MCN_SELCHANGE = -749;

// Date and time picker: fields year, month, day, hour, minute, second; Left and Right
// choose the field, Up and Down change it (DTN_DATETIMECHANGE). With DTS_TIMEFORMAT it
// shows the time alone.
class DateTimePicker : public Control {
 public:
  const DateTime& time() const { return time_; }
  void set_time(const DateTime& time) {
    time_ = time;
    invalidate();
  }
  int field() const { return field_; }
  void on_paint(Canvas& canvas) override;

 protected:
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override;

 private:
  void step(int delta);
  DateTime time_;
  int field_ = 2;  // the day
};

// Month calendar: a click on a day selects it; Left and Right move a day, Up and Down a
// week, Page Up and Down a month (MCN_SELCHANGE).
class MonthCalendar : public Control {
 public:
  const DateTime& selection() const { return selection_; }
  void set_selection(const DateTime& date) {
    selection_ = date;
    invalidate();
  }
  // The rectangle of a day of the shown month.
  Rect day_rect(int day) const;
  void on_paint(Canvas& canvas) override;

 protected:
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override;

 private:
  void select(const DateTime& date);
  int cell_width() const;
  int cell_height() const;
  DateTime selection_;
};

}  // namespace platform::ui
