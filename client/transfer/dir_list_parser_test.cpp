/*
 * Checks that lines of FTP directory listings become the right entries and that damaged or
 * impossible lines are refused. Most tests hand rows of a line and its expected entry to
 * ExpectCases, which parses each row against a fixed clock and compares the result through
 * ExpectEntry. The table in Cases() is used twice: once as it stands, and once as raw material for
 * cut and mangled lines, so a new row there must satisfy both tests. The year guess and the day
 * count are also called directly, the latter compared with the system calendar, and captured
 * listings are read from disk and compared line by line.
 */
#include "client/transfer/dir_list_parser.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "testkit/file_bytes.h"

namespace nsFTP {
namespace {

// A date without a year is guessed from here. The 350-day window reaches back to 2025-12-30 22:30,
// so the yearless dates in the tables, from January to 15 December, all land in 2026.
constexpr std::int64_t kNow = 1797373800;  // 2026-12-15 22:30 UTC

// The clock returns the same captured value at each call, so a yearless date gives the same result
// on whatever day the tests run.
CDirListParser ParserAt(std::int64_t now) {
  return CDirListParser([now] { return now; });
}

// The defaults describe an entry about which the line said nothing: no size is -1 and no time is
// type 0 with value 0.
struct Expected {
  std::string name;
  bool tryCwd = false;
  bool tryRetr = false;
  // 1 stands for stBinary. It is set even when the size text is unreadable: "s12a" gives type 1
  // with size -1, while a VMS line gives type 0 with size -1 because its size field is not stored.
  int sizeType = 0;
  std::int64_t size = -1;
  // 1 stands for mttLocal (an EPLF time), 2 for mttRemoteMinute (the line has a time of day) and 3
  // for mttRemoteDay (a Unix line with a year, so the time is midnight).
  int timeType = 0;
  std::int64_t time = 0;
};

struct Case {
  const char* label;
  std::string line;
  // When false, `expected` is not looked at, which is why refused rows leave it as {}.
  bool recognised;
  Expected expected;
};

// Compares with EXPECT, so one wrong entry reports each differing field at once. The attribute,
// link, owner, group and ID texts are not compared here.
void ExpectEntry(const CFTPFileStatus& s, const Expected& e) {
  EXPECT_EQ(s.m_strName, e.name);
  EXPECT_EQ(s.m_fTryCwd, e.tryCwd);
  EXPECT_EQ(s.m_fTryRetr, e.tryRetr);
  EXPECT_EQ(s.m_enSizeType, e.sizeType);
  EXPECT_EQ(s.m_llSize, e.size);
  EXPECT_EQ(s.m_enModificationTimeType, e.timeType);
  EXPECT_EQ(s.m_mtime, e.time);
}

// Some rows depend on how the Unix fields are walked. In "unix device" the text "1," is tried as a
// size and gives -1, then "3" replaces it, so the size is 3. In "unix folder word" the word
// "folder" stands where the link count would be, so no owner is read and the 2 after it is the
// size.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"eplf file",
       "+i8388621.48594,m825718503,r,s280,\tdjb.html",
       true,
       {"djb.html", false, true, 1, 280, 1, 825718503}},
      {"eplf folder",
       "+i8388621.50690,m824255907,/,\t514",
       true,
       {"514", true, false, 0, -1, 1, 824255907}},
      {"eplf bad size", "+s12a,r,\tx", true, {"x", false, true, 1, -1, 0, 0}},
      {"eplf without tab", "+i1,r,s3,name", false, {}},
      {"unix file, year guessed",
       "-rw-r--r--   1 root     other        531 Jan 29 03:26 README",
       true,
       {"README", false, true, 1, 531, 2, 1769657160}},
      {"unix folder with year",
       "dr-xr-xr-x   2 root     other        531 Jan 29  1994 README",
       true,
       {"README", true, false, 1, 531, 3, 759801600}},
      {"unix link",
       "lrwxrwxrwx   1 root     other          7 Jan 25 00:17 bin -> usr/bin",
       true,
       {"bin", true, true, 1, 7, 2, 1769300220}},
      {"unix folder word",
       "drwxrwxrwx               folder        2 May 10  1996 network",
       true,
       {"network", true, false, 1, 2, 3, 831686400}},
      {"netware folder",
       "d [R----F--] supervisor            512       Jan 16 18:53    login",
       true,
       {"login", true, false, 1, 512, 2, 1768589580}},
      {"netware file",
       "- [R----F--] rhesus             214059       Oct 20 15:27    cx.exe",
       true,
       {"cx.exe", false, true, 1, 214059, 2, 1792510020}},
      {"unix 64-bit size, past 2038",
       "-rw-r--r-- 1 u g 5000000000 Mar  1  2100 huge",
       true,
       {"huge", false, true, 1, 5000000000LL, 3, 4107542400LL}},
      {"unix size not a number",
       "-rw-r--r-- 1 u g 12x Jan  1  2030 f",
       true,
       {"f", false, true, 1, -1, 3, 1893456000}},
      {"unix chinese name",
       "-rw-r--r-- 1 u g 2 Dec 15 22:00 图纸 A-001.dxf",
       true,
       {"图纸 A-001.dxf", false, true, 1, 2, 2, 1797372000}},
      {"unix device",
       "crw-rw-rw- 1 root root 1, 3 Jan  1  2020 null",
       true,
       {"null", false, false, 1, 3, 3, 1577836800}},
      {"unix ends before time", "drwxr-xr-x 2 root root 4096 Dec 15", false, {}},
      {"unix time field too short", "-rw-r--r-- 1 a b 5 Jan 1 12 x", false, {}},
      {"vms folder",
       "CORE.DIR;1          1  8-SEP-1996 16:09 [SYSTEM] (RWE,RWE,RE,RE)",
       true,
       {"CORE", true, false, 0, -1, 2, 842198940}},
      {"vms file",
       "README.TXT;1        2 30-DEC-1996 17:44 [SYSTEM] (RWED,RWED,RE,RE)",
       true,
       {"README.TXT", false, true, 0, -1, 2, 851967840}},
      {"vms bad month", "A.TXT;1 1 8-XYZ-1996 16:09 [S]", false, {}},
      {"vms ends before minute", "A.TXT;1 1 8-SEP-1996 16:", false, {}},
      {"msdos folder",
       "04-27-00  09:09PM       <DIR>          licensed",
       true,
       {"licensed", true, false, 0, -1, 2, 956869740}},
      {"msdos file with blank",
       "12-01-99  12:15AM                 1024 a b.txt",
       true,
       {"a b.txt", false, true, 1, 1024, 2, 944007300}},
      {"msdos ends before name", "04-27-00  09:09PM       <DIR>", false, {}},
      {"summary line", "total 12", false, {}},
      {"empty line", "", false, {}},
      {"one character", "-", false, {}},
  };
  return cases;
}

// A wrong verdict on a row ends this call, since ASSERT returns from the function, and the rows
// after it are not run. A wrong field value is only recorded and the loop goes on.
void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + ": " + c.line);
    // A new parser for each row keeps the rows independent: the current year that a parser stores
    // at its first guess cannot pass from one row to the next.
    CDirListParser parser = ParserAt(kNow);
    CFTPFileStatus status;
    ASSERT_EQ(parser.Parse(status, c.line), c.recognised);
    if (c.recognised)
      ExpectEntry(status, c.expected);
  }
}

// Seconds since 1970 of a UTC date and time, from the system calendar.
std::int64_t At(int year, int month, int day, int hour = 0, int minute = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  // Months are 1-12 here, as a date is written, while DayCount and GuessTime count them from 0.
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  // timegm reads the fields as UTC. mktime would apply the machine's time zone and shift the
  // expected values.
  return static_cast<std::int64_t>(timegm(&tm));
}

TEST(CDirListParserTest, ParsesEachStyleAndRejectsWhatItDoesNotKnow) {
  ExpectCases(Cases());
}

// The minutes run to the next ':' or blank or to the end of the line, and must be two characters
// long. So "16:09" and "16:09:33" give the same time, the seconds being dropped, while "16:"
// leaves an empty text and is refused.
TEST(CDirListParserTest, VmsLinesMayEndRightAfterTheMinutes) {
  ExpectCases({
      {"file",
       "A.TXT;1 1 8-SEP-1996 16:09",
       true,
       {"A.TXT", false, true, 0, -1, 2, At(1996, 9, 8, 16, 9)}},
      {"folder",
       "CORE.DIR;1          1  8-SEP-1996 16:09",
       true,
       {"CORE", true, false, 0, -1, 2, At(1996, 9, 8, 16, 9)}},
      {"seconds, then the end",
       "A.TXT;1 1 8-SEP-1996 16:09:33",
       true,
       {"A.TXT", false, true, 0, -1, 2, At(1996, 9, 8, 16, 9)}},
      {"ends after the colon", "A.TXT;1 1 8-SEP-1996 16:", false, {}},
      {"ends after the hour", "A.TXT;1 1 8-SEP-1996 16", false, {}},
      {"ends after the year", "A.TXT;1 1 8-SEP-1996 ", false, {}},
  });
}

// With a marker, hour 12 first becomes 0 and PM then adds 12: 12:30PM is 0 + 12 = 12:30 and
// 12:30AM is 0:30. Without a marker the hour is used as written, so 12:30 stays half past noon.
TEST(CDirListParserTest, MsDosLinesOnThe24HourClock) {
  ExpectCases({
      {"evening folder",
       "04-27-00  21:09       <DIR>          licensed",
       true,
       {"licensed", true, false, 0, -1, 2, At(2000, 4, 27, 21, 9)}},
      {"half past noon",
       "12-01-99  12:30                 1024 report.txt",
       true,
       {"report.txt", false, true, 1, 1024, 2, At(1999, 12, 1, 12, 30)}},
      {"just after midnight",
       "12-01-99  00:15                 1024 early.txt",
       true,
       {"early.txt", false, true, 1, 1024, 2, At(1999, 12, 1, 0, 15)}},
      {"12 PM is noon",
       "12-01-99  12:30PM                  7 noon.txt",
       true,
       {"noon.txt", false, true, 1, 7, 2, At(1999, 12, 1, 12, 30)}},
      {"12 AM is midnight",
       "12-01-99  12:30AM                  7 night.txt",
       true,
       {"night.txt", false, true, 1, 7, 2, At(1999, 12, 1, 0, 30)}},
      {"lower-case marker",
       "12-01-99  09:15pm                  7 late.txt",
       true,
       {"late.txt", false, true, 1, 7, 2, At(1999, 12, 1, 21, 15)}},
  });
}

// Only the character on which the run of minute digits stops can be a marker. If a later A or P
// counted, "21:09 ... Plans And Projects" would be refused, because hours above 12 are not
// accepted with a marker.
TEST(CDirListParserTest, MsDosCapitalsLaterInTheLineAreNoClockMarker) {
  ExpectCases({
      {"folder name with A and P",
       "04-27-00  21:09       <DIR>          Plans And Projects",
       true,
       {"Plans And Projects", true, false, 0, -1, 2, At(2000, 4, 27, 21, 9)}},
      {"file name with P",
       "12-01-99  09:15                 2048 My Project Plan.dwg",
       true,
       {"My Project Plan.dwg", false, true, 1, 2048, 2, At(1999, 12, 1, 9, 15)}},
      {"name of one capital",
       "12-01-99  09:15                    3 A",
       true,
       {"A", false, true, 1, 3, 2, At(1999, 12, 1, 9, 15)}},
      {"marker and a name with P",
       "12-01-99  09:15AM               2048 Plot.pdf",
       true,
       {"Plot.pdf", false, true, 1, 2048, 2, At(1999, 12, 1, 9, 15)}},
  });
}

// The refusal has to come before DayCount, which would quietly turn 31 April into 1 May. "Abc 12
// 2020 x" fails in another way: without a month name, "Abc", "12" and "2020" are each tried as a
// size, and the line ends before a date is found. Year 00 of an MS-DOS line means 2000, a leap
// year, so its 29 February is accepted.
TEST(CDirListParserTest, ImpossibleDatesAndTimesAreRefused) {
  ExpectCases({
      {"unix day 45", "-rw-r--r-- 1 u g 5 Jan 45  2020 x", false, {}},
      {"unix 31 April", "-rw-r--r-- 1 u g 5 Apr 31  2020 x", false, {}},
      {"unix 30 February", "-rw-r--r-- 1 u g 5 Feb 30 12:00 x", false, {}},
      {"unix 29 February of 2021", "-rw-r--r-- 1 u g 5 Feb 29  2021 x", false, {}},
      {"unix 29 February of 2020",
       "-rw-r--r-- 1 u g 5 Feb 29  2020 x",
       true,
       {"x", false, true, 1, 5, 3, At(2020, 2, 29)}},
      {"unix day 0", "-rw-r--r-- 1 u g 5 Jan  0  2020 x", false, {}},
      {"unix hour 25", "-rw-r--r-- 1 u g 5 Jan 12 25:00 x", false, {}},
      {"unix minute 99", "-rw-r--r-- 1 u g 5 Jan 12 10:99 x", false, {}},
      {"unix day not a number", "-rw-r--r-- 1 u g 5 Jan 1x  2020 x", false, {}},
      {"unix year not a number", "-rw-r--r-- 1 u g 5 Jan 12 20x0 x", false, {}},
      {"unix no month name", "-rw-r--r-- 1 u g 5 Abc 12  2020 x", false, {}},
      {"vms day 45", "A.TXT;1 1 45-SEP-1996 16:09", false, {}},
      {"vms 31 September", "A.TXT;1 1 31-SEP-1996 16:09", false, {}},
      {"vms 29 February of 1997", "A.TXT;1 1 29-FEB-1997 16:09", false, {}},
      {"vms 29 February of 1996",
       "A.TXT;1 1 29-FEB-1996 16:09",
       true,
       {"A.TXT", false, true, 0, -1, 2, At(1996, 2, 29, 16, 9)}},
      {"vms hour 25", "A.TXT;1 1 8-SEP-1996 25:09", false, {}},
      {"vms minute 99", "A.TXT;1 1 8-SEP-1996 16:99", false, {}},
      {"vms day not a number", "A.TXT;1 1 x8-SEP-1996 16:09", false, {}},
      {"vms year not a number", "A.TXT;1 1 8-SEP-19x6 16:09", false, {}},
      {"vms hour not a number", "A.TXT;1 1 8-SEP-1996 1x:09", false, {}},
      {"msdos month 13", "13-01-99  09:15AM                  5 x", false, {}},
      {"msdos month 0", "00-01-99  09:15AM                  5 x", false, {}},
      {"msdos day 45", "01-45-99  09:15AM                  5 x", false, {}},
      {"msdos 31 April", "04-31-00  09:15AM                  5 x", false, {}},
      {"msdos 30 February", "02-30-00  09:15AM                  5 x", false, {}},
      {"msdos 29 February of 1999", "02-29-99  09:15AM                  5 x", false, {}},
      {"msdos 29 February of 2000",
       "02-29-00  09:15AM                  5 x",
       true,
       {"x", false, true, 1, 5, 2, At(2000, 2, 29, 9, 15)}},
      {"msdos hour 25", "01-01-99  25:15                    5 x", false, {}},
      {"msdos hour 13 with PM", "01-01-99  13:15PM                  5 x", false, {}},
      {"msdos minute 99", "01-01-99  09:99AM                  5 x", false, {}},
      {"msdos month not a number", "1x-01-99  09:15AM                  5 x", false, {}},
      {"msdos year not a number", "01-01-9x  09:15AM                  5 x", false, {}},
      {"msdos hour not a number", "01-01-99  0x:15AM                  5 x", false, {}},
  });
}

// A bad EPLF time costs only the time, and the entry is still accepted, whereas a bad date refuses
// a whole Unix, VMS or MS-DOS line. "82x5" must not be read as 82.
TEST(CDirListParserTest, EplfTimeThatIsNotANumberIsNoTime) {
  ExpectCases({
      {"letters", "+m82x5,r,\tfile", true, {"file", false, true, 0, -1, 0, 0}},
      {"nothing", "+m,r,\tfile", true, {"file", false, true, 0, -1, 0, 0}},
      {"a number", "+m825718503,r,\tfile", true, {"file", false, true, 0, -1, 1, 825718503}},
  });
}

// The EPLF, Unix and VMS rows get through their style's reader with an empty name and are turned
// down by the check in Parse. The MS-DOS row fails earlier, when skipping the blanks after the
// size runs off the end of the line.
TEST(CDirListParserTest, NoStyleGivesAnEntryWithoutAName) {
  ExpectCases({
      {"eplf, nothing after the tab", "+i1,r,s3,\t", false, {}},
      {"unix, nothing after the time", "-rw-r--r-- 1 u g 5 Jan 12 10:00 ", false, {}},
      {"vms, nothing before the semicolon", ";1 1 8-SEP-1996 16:09", false, {}},
      {"msdos, nothing after the size", "12-01-99  09:15AM  5 ", false, {}},
  });
}

// The limit is tested before each digit is added. With 922337203685477580 read so far, a final 7
// still fits, since (max - 7) / 10 is that same number, but for an 8 the bound drops to ...579 and
// the size becomes -1. The line is accepted all the same.
TEST(CDirListParserTest, SizesUpToTheLargestSigned64BitValueAreRead) {
  const std::int64_t max = INT64_MAX;
  ExpectCases({
      {"unix 19 digits",
       "-rw-r--r-- 1 u g 1000000000000000000 Jan  1  2030 f",
       true,
       {"f", false, true, 1, 1000000000000000000LL, 3, At(2030, 1, 1)}},
      {"unix largest",
       "-rw-r--r-- 1 u g 9223372036854775807 Jan  1  2030 f",
       true,
       {"f", false, true, 1, max, 3, At(2030, 1, 1)}},
      {"unix one past",
       "-rw-r--r-- 1 u g 9223372036854775808 Jan  1  2030 f",
       true,
       {"f", false, true, 1, -1, 3, At(2030, 1, 1)}},
      {"eplf largest", "+s9223372036854775807,r,\tf", true, {"f", false, true, 1, max, 0, 0}},
      {"eplf 20 digits", "+s99999999999999999999,r,\tf", true, {"f", false, true, 1, -1, 0, 0}},
      {"msdos largest",
       "12-01-99  12:15AM  9223372036854775807 f",
       true,
       {"f", false, true, 1, max, 2, At(1999, 12, 1, 0, 15)}},
  });
}

// Covers the texts that ExpectEntry leaves out. "other" becomes the group because it is not a
// number; a number in that place would be taken as the size.
TEST(CDirListParserTest, UnixFillsAttributeOwnerGroupAndLinkTexts) {
  CDirListParser parser = ParserAt(kNow);
  CFTPFileStatus status;
  ASSERT_TRUE(parser.Parse(status, "-rw-r--r--   1 root     other        531 Jan 29 03:26 README"));
  EXPECT_EQ(status.m_strAttributes, "-rw-r--r--");
  EXPECT_EQ(status.m_strLinks, "1");
  EXPECT_EQ(status.m_strOwner, "root");
  EXPECT_EQ(status.m_strGroup, "other");
}

TEST(CDirListParserTest, ParseResetsTheEntryFirst) {
  CDirListParser parser = ParserAt(kNow);
  CFTPFileStatus status;
  ASSERT_TRUE(parser.Parse(status, "+i1,r,s3,\tname"));
  // No style begins with 't', so nothing is filled in, and whatever the checks below find would be
  // left over from the previous line.
  EXPECT_FALSE(parser.Parse(status, "total 3"));
  EXPECT_EQ(status.m_strName, "");
  EXPECT_EQ(status.m_llSize, -1);
  EXPECT_EQ(status.m_enIDType, 0);
}

// The guess starts at last year and stops at the first date at most 350 days old. Seen on
// 2026-12-15, 20 December 2025 is 360 days old, so 2026-12-20 is taken although it lies ahead.
// Seen on 2040-03-05, 29 February of 2039 counts as 1 March 2039, 370 days back, so 2040-02-29 is
// taken.
TEST(CDirListParserTest, YearGuessTakesTheMostRecentPlausibleYear) {
  struct Guess {
    const char* label;
    std::int64_t now;
    // The month counts from 0, as GuessTime takes it: 0, 29 is 29 January.
    int month, day;
    std::int64_t expected;
  } guesses[] = {
      {"earlier this year", kNow, 0, 29, 1769644800},              // 2026-01-29
      {"a few days ahead: clock skew", kNow, 11, 20, 1797724800},  // 2026-12-20
      {"last december seen in january", 1799107200 /* 2027-01-05 */, 11, 31,
       1798675200},                                                                  // 2026-12-31
      {"leap day past 2038", 2214561600 /* 2040-03-05 12:00 */, 1, 29, 2214086400},  // 2040-02-29
  };
  for (const Guess& g : guesses) {
    SCOPED_TRACE(g.label);
    // A parser keeps the year it worked out at its first guess, so each clock value needs a parser
    // of its own.
    CDirListParser parser = ParserAt(g.now);
    EXPECT_EQ(parser.GuessTime(g.month, g.day), g.expected);
  }
}

TEST(CDirListParserTest, DayCountAgreesWithTheSystemCalendarAcrossCenturies) {
  // Steps of 7 pass through all four positions of the leap year cycle and also meet 1600, a
  // century year with a leap day, and 2300, one without. Years before 1970 check negative results.
  for (int year = 1600; year <= 2500; year += 7) {
    for (int month = 0; month < 12; ++month) {
      // Days 29 to 31 are used in every month on purpose: DayCount and timegm must both carry a
      // day past the month's end into the next month.
      for (int day : {1, 15, 28, 29, 30, 31}) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month;
        tm.tm_mday = day;
        ASSERT_EQ(CDirListParser::DayCount(year, month, day),
                  static_cast<std::int64_t>(timegm(&tm)))
            << year << "-" << month + 1 << "-" << day;
      }
    }
  }
  // Months outside 0-11 carry into the year.
  EXPECT_EQ(CDirListParser::DayCount(2000, -1, 1), CDirListParser::DayCount(1999, 11, 1));
  // Month 12 adds 12 / 12 = 1 year and becomes month 0. The -1 above adds -((11 + 1) / 12) = -1
  // year and becomes month 11.
  EXPECT_EQ(CDirListParser::DayCount(2000, 12, 1), CDirListParser::DayCount(2001, 0, 1));
}

// Splits on CR LF only and returns the lines without it. A last piece that lacks CR LF is reported
// as a failure and left out of the result.
std::vector<std::string> ReadListingLines(const std::string& name) {
  std::string text = testkit::ReadFileBytes(std::string(ATELION_SOURCE_DIR) +
                                            "/client/transfer/testdata/listings/" + name);
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("\r\n", start);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void. The break below ends the loop instead.
    EXPECT_NE(end, std::string::npos) << "captured listings end every line with CR LF";
    if (end == std::string::npos)
      break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Listings captured from the two servers the tests run against, over a folder holding a
// file, a 3,000,000,000-byte file, folders (one Chinese), a link, a name with two blanks
// and a file from 2019. Captured on 2026-12-15; the clock is set to that evening.
TEST(CDirListParserTest, ReadsListingsCapturedFromRealServers) {
  // Entries are matched to lines by position, and both listings are held to this one table, so
  // they must have the same order, sizes and times. "old.txt" has type 3 because its line gives a
  // year and no time of day. The two blanks in "name with  spaces.txt" survive because the name is
  // the untouched rest of the line.
  const std::vector<Expected> expected = {
      {"a.txt", false, true, 1, 6, 2, 1797372000},
      {"big.bin", false, true, 1, 3000000000LL, 2, 1797372000},
      {"folder", true, false, 1, 4096, 2, 1796112300},
      {"link", true, true, 1, 5, 2, 1797372000},
      {"name with  spaces.txt", false, true, 1, 2, 2, 1797372000},
      {"old.txt", false, true, 1, 4, 3, 1551657600},
      {"图纸 A-001.dxf", false, true, 1, 2, 2, 1797372000},
      {"子目录", true, false, 1, 4096, 2, 1797372000},
  };
  for (const char* server : {"pyftpdlib.txt", "pure-ftpd.txt"}) {
    SCOPED_TRACE(server);
    std::vector<std::string> lines = ReadListingLines(server);
    // Must stop the test on a mismatch, since the loop below uses the same index for both vectors.
    ASSERT_EQ(lines.size(), expected.size());
    // One parser reads the whole listing, so lines after the first yearless one use the stored
    // current year.
    CDirListParser parser = ParserAt(kNow);
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(lines[i]);
      CFTPFileStatus status;
      ASSERT_TRUE(parser.Parse(status, lines[i]));
      ExpectEntry(status, expected[i]);
    }
  }
}

// Every prefix of every known line, and of the same line with its blanks doubled or
// removed, must be handled without reading past its end (the sanitizers watch).
bool IsVms(const Case& c) {
  // The label decides, not the line, so a VMS row added to Cases() needs a label that begins with
  // "vms". Otherwise its name would be looked for at the end of the line, where VMS puts other
  // fields.
  return std::string_view(c.label).starts_with("vms");
}

// Where the name of a recognised line's entry begins (a link's before its arrow).
size_t NameAt(const Case& c, const CFTPFileStatus& full) {
  // The parser has already cut a link's name at the arrow, so the name no longer ends the line and
  // has to be searched for. In the other non-VMS styles it is the tail of the line, even for
  // NetWare, where only leading blanks are removed.
  const size_t arrow = c.line[0] == 'l' ? c.line.rfind(full.m_strName + " -> ") : std::string::npos;
  return arrow != std::string::npos ? arrow : c.line.size() - full.m_strName.size();
}

// How much of a recognised line its entry needs: VMS lines end their entry with the
// minutes (the name comes first), the others with the first byte of the name.
size_t EntryReadableFrom(const Case& c, const CFTPFileStatus& full) {
  // The colon's index plus 3 is the length of a cut that holds the colon and both minute digits.
  return IsVms(c) ? c.line.find(':') + 3 : NameAt(c, full) + 1;
}

// Every cut of a recognised line gives nothing until its entry can be read, and from there
// the whole line's entry with the name cut where the line is (a VMS line's whole entry);
// mangled lines (blanks doubled or dropped) never give a name that is not in them, and
// whatever is refused leaves the entry as it was reset.
TEST(CDirListParserTest, CutAndMangledLinesNeverReadPastTheirEnd) {
  // The same parser handles all lines and cuts, so a refused line must not disturb the reading of
  // the next one.
  CDirListParser parser = ParserAt(kNow);
  const CFTPFileStatus reset;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string(c.label) + ": " + c.line);
    // Rows that are refused whole have no entry to compare with, so they take part only in the
    // mangled half below.
    if (c.recognised) {
      CFTPFileStatus full;
      ASSERT_TRUE(parser.Parse(full, c.line));
      const size_t readable = EntryReadableFrom(c, full);
      for (size_t n = 0; n < c.line.size(); ++n) {
        SCOPED_TRACE("cut to " + std::to_string(n) + " bytes");
        const std::string cut = c.line.substr(0, n);  // owned copy, so ASan sees its real end
        CFTPFileStatus status;
        if (n < readable) {
          EXPECT_FALSE(parser.Parse(status, cut));
          EXPECT_EQ(status.m_strName, reset.m_strName);
          EXPECT_EQ(status.m_llSize, reset.m_llSize);
          EXPECT_EQ(status.m_mtime, reset.m_mtime);
          continue;
        }
        ASSERT_TRUE(parser.Parse(status, cut));
        Expected expected{full.m_strName,    full.m_fTryCwd, full.m_fTryRetr,
                          full.m_enSizeType, full.m_llSize,  full.m_enModificationTimeType,
                          full.m_mtime};
        if (!IsVms(c)) {
          const std::string name = cut.substr(NameAt(c, full));
          // A link is shortened only once the full " -> " is inside the cut: "bin -> us" gives
          // "bin", but "bin ->" is still taken whole as the name.
          expected.name = name.substr(0, c.line[0] == 'l' ? name.find(" -> ") : name.size());
        }
        ExpectEntry(status, expected);
      }
    }
    std::string mangled[2] = {c.line, {}};
    // Resuming at i + 2 steps over the blank just found and the one inserted. Searching from i + 1
    // would find the pushed-back blank again and never finish.
    for (size_t i = mangled[0].find(' '); i != std::string::npos; i = mangled[0].find(' ', i + 2))
      mangled[0].insert(i, " ");
    // Only blanks are dropped and tabs stay, so EPLF lines, which need just the tab, remain
    // readable.
    for (char ch : c.line)
      if (ch != ' ')
        mangled[1] += ch;
    for (const std::string& line : mangled) {
      // Includes the full length, unlike the loop above, because the whole mangled line has not
      // been parsed yet.
      for (size_t n = 0; n <= line.size(); ++n) {
        const std::string cut = line.substr(0, n);
        CFTPFileStatus status;
        // Either verdict is allowed for a mangled line. What is checked is that an accepted name
        // is a piece of the cut itself and that a refusal leaves the reset values.
        if (parser.Parse(status, cut)) {
          EXPECT_FALSE(status.m_strName.empty()) << cut;
          EXPECT_NE(cut.find(status.m_strName), std::string::npos) << cut;
        } else {
          EXPECT_TRUE(status.m_strName.empty() && status.m_llSize == -1 && status.m_mtime == 0)
              << cut;
        }
      }
    }
  }
}

}  // namespace
}  // namespace nsFTP
