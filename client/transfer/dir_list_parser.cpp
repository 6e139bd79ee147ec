#include "client/transfer/dir_list_parser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <ctime>

namespace nsFTP {
namespace {

// A year guess takes the first year whose date lies no more than this before now.
constexpr std::int64_t kYearGuessWindowSeconds = 350LL * 86400;  // 30,240,000
// Years tried by the guess, counted from last year.
constexpr int kYearGuessSpanYears = 101;
// Numbers past the largest signed 64-bit value are not numbers (a size stays unknown).
constexpr std::int64_t kNumberMax = INT64_MAX;
constexpr int kHoursPerDay = 24;
constexpr int kMinutesPerHour = 60;
constexpr int kHoursOnTheTwelveHourClock = 12;
constexpr std::array<int, 12> kDaysInMonth = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// A year that a line does not state (the year guess picks one).
constexpr std::int64_t kYearNotStated = -1;
// Listings write years with four digits at most; a larger one is no date.
constexpr std::int64_t kYearMax = 9999;

constexpr std::array<std::string_view, 12> kMonthNames = {"jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};

struct Number {
  std::int64_t value = 0;  // the leading digits, saturated at kNumberMax
  bool valid = false;      // non-empty, all digits, at most kNumberMax
};

Number ReadNumber(std::string_view field) {
  Number number;
  number.valid = !field.empty();
  for (char c : field) {
    if (c < '0' || c > '9') {
      number.valid = false;
      break;
    }
    if (number.value > (kNumberMax - (c - '0')) / 10) {
      number.value = kNumberMax;
      number.valid = false;
      break;
    }
    number.value = number.value * 10 + (c - '0');
  }
  return number;
}

// A size: the number when the field is all digits, else -1.
std::int64_t ReadSize(std::string_view field) {
  Number number = ReadNumber(field);
  return number.valid ? number.value : -1;
}

bool IsLeapYear(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A date that exists: month 0-11, the day within its month, and 29 February only in a
// leap year (or when the line states no year, which the guess then picks).
bool IsValidDate(std::int64_t year, std::int64_t month, std::int64_t day) {
  if (month < 0 || month > 11 || day < 1 || day > kDaysInMonth[static_cast<size_t>(month)])
    return false;
  return !(month == 1 && day == 29 && year != kYearNotStated && !IsLeapYear(year));
}

bool IsValidYear(const Number& year) {
  return year.valid && year.value <= kYearMax;
}

bool IsValidTimeOfDay(const Number& hour, const Number& minute) {
  return hour.valid && minute.valid && hour.value < kHoursPerDay && minute.value < kMinutesPerHour;
}

// 0-11 for a month name (its first three letters, any case), else -1.
int ReadMonth(std::string_view field) {
  if (field.size() < 3)
    return -1;
  for (size_t i = 0; i < kMonthNames.size(); ++i) {
    bool same = true;
    for (size_t k = 0; k < 3; ++k)
      same = same && std::tolower(static_cast<unsigned char>(field[k])) == kMonthNames[i][k];
    if (same)
      return static_cast<int>(i);
  }
  return -1;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// "h:mm" or "hh:mm".
bool IsTimeOfDay(std::string_view f) {
  if (f.size() == 4)
    return IsDigit(f[0]) && f[1] == ':' && IsDigit(f[2]) && IsDigit(f[3]);
  if (f.size() == 5)
    return IsDigit(f[0]) && IsDigit(f[1]) && f[2] == ':' && IsDigit(f[3]) && IsDigit(f[4]);
  return false;
}

// Scanning helper for the VMS and MS-DOS styles: every step fails when the line ends.
class CCursor {
 public:
  explicit CCursor(std::string_view line) : m_line(line) {}
  size_t Pos() const { return m_pos; }
  char Peek() const { return m_line[m_pos]; }
  bool Step() { return ++m_pos < m_line.size(); }
  bool SkipWhile(char c) {
    while (m_line[m_pos] == c)
      if (!Step())
        return false;
    return true;
  }
  bool SkipUntil(char c) {
    while (m_line[m_pos] != c)
      if (!Step())
        return false;
    return true;
  }
  bool SkipUntilEither(char a, char b) {
    while (m_line[m_pos] != a && m_line[m_pos] != b)
      if (!Step())
        return false;
    return true;
  }
  // The text from here up to the first `stop` (or `other`), where the cursor stays.
  bool FieldUntil(char stop, std::string_view& field) {
    return FieldUntilEither(stop, stop, field);
  }
  bool FieldUntilEither(char stop, char other, std::string_view& field) {
    size_t start = m_pos;
    if (!SkipUntilEither(stop, other))
      return false;
    field = Since(start);
    return true;
  }
  // The text from here up to `stop`; the cursor moves past the run of `stop` after it.
  bool Field(char stop, std::string_view& field) {
    return FieldUntil(stop, field) && SkipWhile(stop);
  }
  // The run of digits from here, where the cursor stops; false when the line ends.
  bool Digits(std::string_view& field) {
    size_t start = m_pos;
    while (IsDigit(m_line[m_pos]))
      if (!Step())
        return false;
    field = Since(start);
    return true;
  }
  // The text from here up to the first `stop` or `other`, or to the end of the line.
  std::string_view FieldUntilEitherOrEnd(char stop, char other) const {
    const char stops[] = {stop, other};
    std::string_view rest = Rest();
    return rest.substr(0, rest.find_first_of(std::string_view(stops, 2)));
  }
  std::string_view Since(size_t start) const { return m_line.substr(start, m_pos - start); }
  std::string_view Rest() const { return m_line.substr(m_pos); }

 private:
  std::string_view m_line;
  size_t m_pos = 0;
};

std::int64_t SystemNow() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

CDirListParser::CDirListParser() : CDirListParser(SystemNow) {}

CDirListParser::CDirListParser(Clock now) : m_now(std::move(now)) {}

std::int64_t CDirListParser::DayCount(std::int64_t year, std::int64_t month, std::int64_t day) {
  // Carry months outside 0-11 into the year, then count days with March as the first
  // month of the year, so that a leap day falls at its end.
  year += month >= 0 ? month / 12 : -((11 - month) / 12);
  month = ((month % 12) + 12) % 12;
  std::int64_t m = month + 1;  // 1-12
  if (m <= 2)
    --year;
  std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  std::int64_t yearOfEra = year - era * 400;
  std::int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + day - 1;
  std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return (era * 146097 + dayOfEra - 719468) * 86400;
}

std::int64_t CDirListParser::GuessTime(int month, int day) {
  std::int64_t now = m_now() - m_tmBase;
  if (m_iCurrentYear < 0) {
    std::time_t t = static_cast<std::time_t>(now);
    std::tm utc{};
    gmtime_r(&t, &utc);
    m_iCurrentYear = utc.tm_year + 1900;
  }
  std::int64_t time = 0;
  for (int year = m_iCurrentYear - 1; year < m_iCurrentYear - 1 + kYearGuessSpanYears; ++year) {
    time = DayCount(year, month, day);
    if (now - time <= kYearGuessWindowSeconds)
      break;
  }
  return time;
}

bool CDirListParser::Parse(CFTPFileStatus& ftpFileStatus, std::string_view line) {
  ftpFileStatus.Reset();
  if (line.size() < 2)
    return false;
  // A line is read right or not at all: never an entry without a name.
  if (!ParseLine(ftpFileStatus, line) || ftpFileStatus.m_strName.empty()) {
    ftpFileStatus.Reset();
    return false;
  }
  return true;
}

bool CDirListParser::IsWrappedVmsEntry(std::string_view line, std::string_view next) {
  return line.find(';') != std::string_view::npos &&
         line.find_first_of(" \t") == std::string_view::npos && !next.empty() &&
         (next[0] == ' ' || next[0] == '\t');
}

bool CDirListParser::ParseLine(CFTPFileStatus& ftpFileStatus, std::string_view line) {
  switch (line[0]) {
    case '+':
      return ParseEplf(ftpFileStatus, line);
    case '-':
    case 'b':
    case 'c':
    case 'd':
    case 'l':
    case 'p':
    case 's':
      return ParseUnix(ftpFileStatus, line);
    default:
      break;
  }
  if (line.find(';') != std::string_view::npos)
    return ParseVms(ftpFileStatus, line);
  if (IsDigit(line[0]))
    return ParseMsDos(ftpFileStatus, line);
  return false;
}

bool CDirListParser::ParseEplf(CFTPFileStatus& status, std::string_view line) const {
  size_t tab = line.find('\t');
  if (tab == std::string_view::npos)
    return false;
  std::string_view facts = line.substr(1, tab - 1);
  while (!facts.empty()) {
    size_t comma = facts.find(',');
    std::string_view fact = facts.substr(0, comma);
    facts = comma == std::string_view::npos ? std::string_view() : facts.substr(comma + 1);
    if (fact.empty())
      continue;
    std::string_view rest = fact.substr(1);
    switch (fact[0]) {
      case '/':
        status.m_fTryCwd = true;
        break;
      case 'r':
        status.m_fTryRetr = true;
        break;
      case 's':
        status.m_enSizeType = CFTPFileStatus::stBinary;
        status.m_llSize = ReadSize(rest);
        break;
      case 'm': {
        // A time that is not a number is no time (not 1970).
        Number time = ReadNumber(rest);
        if (time.valid) {
          status.m_enModificationTimeType = CFTPFileStatus::mttLocal;
          status.m_mtime = time.value + m_tmBase;
        }
        break;
      }
      case 'i':
        status.m_enIDType = CFTPFileStatus::idFull;
        status.m_strID = rest;
        break;
      default:
        break;
    }
  }
  status.m_strName = line.substr(tab + 1);
  return true;
}

bool CDirListParser::ParseUnix(CFTPFileStatus& status, std::string_view line) {
  // Fields, in the order a long listing has them; kSizeOrMonth repeats until a month.
  enum EField { kAttributes, kLinks, kOwner, kGroupOrSize, kSizeOrMonth, kDay, kTimeOrYear, kName };
  if (line[0] == '-')
    status.m_fTryRetr = true;
  else if (line[0] == 'd')
    status.m_fTryCwd = true;
  else if (line[0] == 'l')
    status.m_fTryCwd = status.m_fTryRetr = true;

  EField field = kAttributes;
  std::int64_t size = -1;
  int month = 0;
  std::int64_t day = 0;
  size_t start = 0;
  for (size_t end = 1; end < line.size() && field != kName; ++end) {
    if (line[end] != ' ' || line[end - 1] == ' ')
      continue;
    std::string_view text = line.substr(start, end - start);
    switch (field) {
      case kAttributes:
        status.m_strAttributes = text;
        field = kLinks;
        break;
      case kLinks:
        status.m_strLinks = text;
        // "folder" in place of the link count (NetPresenz): no owner follows.
        field = (text.size() == 6 && text[0] == 'f') ? kGroupOrSize : kOwner;
        break;
      case kOwner:
        status.m_strOwner = text;
        field = kGroupOrSize;
        break;
      case kGroupOrSize:
        if (ReadNumber(text).valid)
          size = ReadNumber(text).value;
        else
          status.m_strGroup = text;
        field = kSizeOrMonth;
        break;
      case kSizeOrMonth:
        if (text.size() == 3 && ReadMonth(text) >= 0) {
          month = ReadMonth(text);
          field = kDay;
        } else {
          size = ReadSize(text);
        }
        break;
      case kDay: {
        Number number = ReadNumber(text);
        if (!number.valid)
          return false;
        day = number.value;
        field = kTimeOrYear;
        break;
      }
      case kTimeOrYear: {
        if (IsTimeOfDay(text)) {
          size_t colon = text.find(':');
          Number hour = ReadNumber(text.substr(0, colon));
          Number minute = ReadNumber(text.substr(colon + 1));
          if (!IsValidDate(kYearNotStated, month, day) || !IsValidTimeOfDay(hour, minute))
            return false;
          status.m_enModificationTimeType = CFTPFileStatus::mttRemoteMinute;
          status.m_mtime = GuessTime(month, static_cast<int>(day)) + hour.value * 3600 +
                           minute.value * 60 + m_tmBase;
        } else if (text.size() >= 4) {
          Number year = ReadNumber(text);
          if (!IsValidYear(year) || !IsValidDate(year.value, month, day))
            return false;
          status.m_enModificationTimeType = CFTPFileStatus::mttRemoteDay;
          status.m_mtime = DayCount(year.value, month, day) + m_tmBase;
        } else {
          return false;
        }
        status.m_strName = line.substr(end + 1);
        field = kName;
        break;
      }
      case kName:
        break;
    }
    start = end + 1;
    while (start < line.size() && line[start] == ' ')
      ++start;
  }
  if (field != kName)
    return false;

  status.m_enSizeType = CFTPFileStatus::stBinary;
  status.m_llSize = size;
  if (line[0] == 'l') {
    size_t arrow = status.m_strName.find(" -> ");
    if (arrow != std::string::npos)
      status.m_strName.resize(arrow);
  }
  // NetWare pads its names with three blanks; blanks alone are that padding cut short.
  if (line[1] == ' ' || line[1] == '[') {
    if (status.m_strName.starts_with("   "))
      status.m_strName.erase(0, 3);
    if (status.m_strName.find_first_not_of(' ') == std::string::npos)
      return false;
  }
  return true;
}

bool CDirListParser::ParseVms(CFTPFileStatus& status, std::string_view line) const {
  size_t semicolon = line.find(';');
  std::string_view name = line.substr(0, semicolon);
  if (name.size() >= 5 && name.ends_with(".DIR")) {
    name.remove_suffix(4);
    status.m_fTryCwd = true;
  } else {
    status.m_fTryRetr = true;
  }
  status.m_strName = name;

  // NAME;VERSION SIZE DD-MON-YYYY HH:MM[:SS] [OWNER] [PROTECTION]; the line may end
  // right after the minutes.
  CCursor c(line);
  std::string_view nameText, sizeText, dayText, monthText, yearText, hourText;
  if (!c.Field(' ', nameText) || !c.Field(' ', sizeText) || !c.Field('-', dayText) ||
      !c.Field('-', monthText))
    return false;
  int month = monthText.size() == 3 ? ReadMonth(monthText) : -1;
  if (month < 0)
    return false;
  if (!c.Field(' ', yearText) || !c.Field(':', hourText))
    return false;
  Number day = ReadNumber(dayText);
  Number year = ReadNumber(yearText);
  Number hour = ReadNumber(hourText);
  // Two digits of minutes: a line cut inside them has no time.
  const std::string_view minuteText = c.FieldUntilEitherOrEnd(':', ' ');
  Number minute = ReadNumber(minuteText);
  if (!day.valid || !IsValidYear(year) || !IsValidDate(year.value, month, day.value) ||
      minuteText.size() != 2 || !IsValidTimeOfDay(hour, minute))
    return false;

  status.m_enModificationTimeType = CFTPFileStatus::mttRemoteMinute;
  status.m_mtime =
      DayCount(year.value, month, day.value) + hour.value * 3600 + minute.value * 60 + m_tmBase;
  return true;
}

bool CDirListParser::ParseMsDos(CFTPFileStatus& status, std::string_view line) const {
  // MM-DD-YY HH:MM[AM|PM] {<DIR>|SIZE} NAME. Only a marker right after the minutes is
  // AM or PM; without one the time is on the 24-hour clock.
  CCursor c(line);
  std::string_view monthText, dayText, yearText, hourText, minuteText;
  if (!c.Field('-', monthText) || !c.Field('-', dayText) || !c.Field(' ', yearText) ||
      !c.Field(':', hourText) || !c.Digits(minuteText))
    return false;
  bool afternoon = false;
  bool twelveHour = false;
  char marker = static_cast<char>(std::toupper(static_cast<unsigned char>(c.Peek())));
  if (marker == 'A' || marker == 'P') {
    twelveHour = true;
    afternoon = marker == 'P';
    if (!c.Step())
      return false;
    if (std::toupper(static_cast<unsigned char>(c.Peek())) == 'M' && !c.Step())
      return false;
  }
  if (!c.SkipWhile(' '))
    return false;

  Number month = ReadNumber(monthText);
  Number day = ReadNumber(dayText);
  Number year = ReadNumber(yearText);
  Number hour = ReadNumber(hourText);
  Number minute = ReadNumber(minuteText);
  if (!month.valid || !day.valid || !IsValidYear(year))
    return false;
  if (year.value < 50)
    year.value += 2000;
  if (year.value < 1000)
    year.value += 1900;
  if (!IsValidDate(year.value, month.value - 1, day.value) || !IsValidTimeOfDay(hour, minute) ||
      (twelveHour && hour.value > kHoursOnTheTwelveHourClock))
    return false;
  if (twelveHour) {
    if (hour.value == kHoursOnTheTwelveHourClock)
      hour.value = 0;
    if (afternoon)
      hour.value += kHoursOnTheTwelveHourClock;
  }

  if (c.Peek() == '<') {
    status.m_fTryCwd = true;
    if (!c.SkipUntil(' '))
      return false;
  } else {
    std::string_view sizeText;
    if (!c.FieldUntil(' ', sizeText))
      return false;
    status.m_enSizeType = CFTPFileStatus::stBinary;
    status.m_llSize = ReadSize(sizeText);
    status.m_fTryRetr = true;
  }
  if (!c.SkipWhile(' '))
    return false;
  status.m_strName = c.Rest();
  status.m_enModificationTimeType = CFTPFileStatus::mttRemoteMinute;
  status.m_mtime = DayCount(year.value, month.value - 1, day.value) + hour.value * 3600 +
                   minute.value * 60 + m_tmBase;
  return true;
}

}  // namespace nsFTP
