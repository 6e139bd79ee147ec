// Reads one line of a LIST reply into a CFTPFileStatus. Four styles are known, told
// apart by the line's first character: EPLF ('+'), Unix long listings (with the
// NetWare and "folder" variants), VMS (a line holding ';') and MS-DOS (a digit).
//
// Lines are UTF-8 bytes; the parser looks only at ASCII delimiters, so names keep
// whatever bytes they had. Dates without a year get the most recent plausible year.
// Thread: one at a time per parser (it keeps the current year once computed).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "client/transfer/ftp_file_status.h"

namespace nsFTP {

class CDirListParser {
 public:
  // Seconds since 1970-01-01 00:00 UTC; the year guess reads it.
  using Clock = std::function<std::int64_t()>;

  CDirListParser();
  explicit CDirListParser(Clock now);

  // Resets `ftpFileStatus` and fills it from `line`; true when the line was recognised.
  bool Parse(CFTPFileStatus& ftpFileStatus, std::string_view line);

  // A VMS entry too long for one line is written as its name alone ("NAME;VERSION",
  // no blank), and the rest of the entry indented on the next line. True when `line`
  // and `next` are such a pair; the entry is then `line` followed by `next`.
  static bool IsWrappedVmsEntry(std::string_view line, std::string_view next);

  // Seconds from 1970-01-01 00:00 UTC to 00:00 UTC of the date (month 0-11), proleptic
  // Gregorian. Days are not checked against the month's length (31 April is 1 May);
  // months outside 0-11 carry into the year. 64-bit, so dates past 2038 are fine.
  // Parse hands it only dates that exist (lines with impossible dates are refused).
  static std::int64_t DayCount(std::int64_t year, std::int64_t month, std::int64_t day);

  // A date without a year: the first year from last year on whose date is no more
  // than 350 days before now (a date after now qualifies at once).
  std::int64_t GuessTime(int month, int day);

 private:
  bool ParseLine(CFTPFileStatus& status, std::string_view line);
  bool ParseEplf(CFTPFileStatus& status, std::string_view line) const;
  bool ParseUnix(CFTPFileStatus& status, std::string_view line);
  bool ParseVms(CFTPFileStatus& status, std::string_view line) const;
  bool ParseMsDos(CFTPFileStatus& status, std::string_view line) const;

  Clock m_now;
  std::int64_t m_tmBase = 0;  // 0 here: time value 0 is 1970-01-01 00:00 UTC
  int m_iCurrentYear = -1;    // computed when the first year guess needs it
};

}  // namespace nsFTP
