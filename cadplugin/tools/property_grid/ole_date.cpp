/*
 * Converts between calendar parts and a day count whose fraction is the time, and formats the
 * result. FromParts checks the parts and builds the value; the getters and both formatters go the
 * other way through split, each call working it out anew. Both directions pass through a day count
 * from 1970-01-01, shifted by the origin constant.
 */
#include "cadplugin/tools/property_grid/ole_date.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr long kSecondsPerDay = 86400;
// Days from 1970-01-01 to the OLE origin, 1899-12-30.
constexpr long kOriginFromUnixDays = -25569;
constexpr std::size_t kPatternOutputMax = 255;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long days_from_civil(long y, long m, long d) {
  // The year is counted from March, so a leap day comes last and one formula covers the month
  // lengths. 1970-01-01 becomes day 306 of year 1969: era 4, doe 135080, and 4 * 146097 + 135080 -
  // 719468 = 0.
  y -= m <= 2;
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil: 0 gives doe 135080, yoe 369, doy 306 and mp 10, which is 1
// January 1970.
void civil_from_days(long z, int* year, int* month, int* day) {
  z += 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (*month <= 2));
}

int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

struct Parts {
  int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
};

Parts split(const COleDateTime& date) {
  Parts p;
  if (!date.valid)
    return p;
  // Before the origin the whole days count backwards and the fraction forwards.
  double whole = std::trunc(date.value);
  double fraction = std::fabs(date.value - whole);
  // Rounded, not cut, because a second is rarely exact as a fraction: 13:05:00 is 47100 / 86400 =
  // 0.54513..., and cutting could give 47099.
  long seconds = std::lround(fraction * kSecondsPerDay);
  long days = static_cast<long>(whole);
  if (seconds >= kSecondsPerDay) {
    seconds -= kSecondsPerDay;
    days += date.value >= 0 ? 1 : -1;
  }
  civil_from_days(days + kOriginFromUnixDays, &p.year, &p.month, &p.day);
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds / 60 % 60);
  p.second = static_cast<int>(seconds % 60);
  return p;
}

}  // namespace

COleDateTime COleDateTime::FromParts(int year, int month, int day, int hour, int minute,
                                     int second) {
  // The month is tested before days_in_month is called, because that function uses it as an array
  // index.
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > days_in_month(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return COleDateTime{0, false};
  long days = days_from_civil(year, month, day) - kOriginFromUnixDays;
  double time = (hour * 3600 + minute * 60 + second) / static_cast<double>(kSecondsPerDay);
  // For days before the origin the time is subtracted: 1899-12-29 06:00 is -1.25, not -0.75, and
  // split reads it back the same way.
  return COleDateTime{days >= 0 ? days + time : days - time, true};
}

COleDateTime COleDateTime::Now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min, local.tm_sec);
}

int COleDateTime::Year() const {
  return split(*this).year;
}
int COleDateTime::Month() const {
  return split(*this).month;
}
int COleDateTime::Day() const {
  return split(*this).day;
}
int COleDateTime::Hour() const {
  return split(*this).hour;
}
int COleDateTime::Minute() const {
  return split(*this).minute;
}
int COleDateTime::Second() const {
  return split(*this).second;
}

std::string COleDateTime::FormatLocale(bool with_time) const {
  if (!valid)
    return "Invalid DateTime";
  Parts p = split(*this);
  char out[64];
  if (with_time)
    std::snprintf(out, sizeof out, "%d/%d/%d %d:%02d:%02d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
  else
    std::snprintf(out, sizeof out, "%d/%d/%d", p.year, p.month, p.day);
  return out;
}

std::string COleDateTime::FormatPattern(const std::string& pattern) const {
  if (!valid)
    return "Invalid DateTime";
  Parts p = split(*this);
  std::tm tm{};
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  // 1970-01-01 was a Thursday, 4 in tm_wday. For earlier dates the remainder can be as low as -6,
  // so adding 11 = 4 + 7 keeps the sum positive.
  tm.tm_wday = static_cast<int>(((days_from_civil(p.year, p.month, p.day) % 7) + 11) % 7);
  char out[kPatternOutputMax + 1];
  std::size_t length = std::strftime(out, sizeof out, pattern.c_str(), &tm);
  // strftime returns 0 when the output and its terminator do not fit, so an overlong result comes
  // back empty, not shortened.
  return std::string(out, length);
}
