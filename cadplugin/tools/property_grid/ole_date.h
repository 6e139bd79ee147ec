// The platform's OLE automation date (COleDateTime): days since 30 December 1899 as a
// double, the fraction the time of day, with a validity status. Dates before the origin
// count whole days backwards and the time forwards, as the platform stores them.
// Thread: any.
#pragma once

#include <string>

struct COleDateTime {
  double value = 0;
  bool valid = true;

  // An invalid date when a part is out of range (years 100 to 9999).
  static COleDateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                int second = 0);
  static COleDateTime Now();
  // The parts, each -1 when the date is invalid.
  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  // "2024/5/6" or "2024/5/6 13:05:00", the form of the Chinese locale; "Invalid DateTime"
  // for an invalid date.
  std::string FormatLocale(bool with_time) const;
  // strftime with `pattern`, at most 255 characters of output.
  std::string FormatPattern(const std::string& pattern) const;
  bool operator==(const COleDateTime&) const = default;
};
