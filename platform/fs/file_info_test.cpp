/*
 * Checks file times as local-time texts, 64-bit sizes and the stamp that tells one content from
 * another, on real files in a TestFolder. Tests whose expected text depends on the zone pin TZ
 * through ScopedTimeZone, since the conversions follow the zone of the process. Where the layer's
 * two directions could share one mistake, stat, strftime or utimensat is called directly.
 */
#include "platform/fs/file_info.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/fs/attributes.h"
#include "platform/fs/test_folder.h"
#include "platform/fs/win_error.h"

namespace platform::fs {
namespace {

// China Standard Time without a zone database: UTC+8, no daylight saving.
constexpr const char* kTestTimeZone = "CST-8";

// Sets TZ for the test and puts the old value back.
class ScopedTimeZone {
 public:
  // The old value is copied before setenv, which may invalidate the pointer getenv gave. TZ
  // belongs to the whole process, so no other thread may convert times while an object of this
  // class lives.
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ"))
      saved_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  // Empty when TZ was not set at all; then the destructor removes the variable instead of setting
  // it.
  std::optional<std::string> saved_;
};

TEST(FileTimeTest, TextIsLocalTimeBothWays) {
  ScopedTimeZone zone(kTestTimeZone);
  TestFolder folder;
  std::filesystem::path path = folder / "t.txt";
  write_test_file(path, "x");
  ASSERT_TRUE(set_last_write_time_text(path, "2024-05-01 13:45:09").ok());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1714542309) << "13:45:09 at UTC+8 is 05:45:09 UTC";
  EXPECT_EQ(st.st_mtim.tv_nsec, 0);
  EXPECT_EQ(last_write_time_text(path).value(), "2024-05-01 13:45:09");
}

// The text is strftime's "%Y-%m-%d %H:%M:%S" of the local time, also where a zone moves
// its clock for the summer and for years strftime does not write with four digits.
TEST(FileTimeTest, TextIsStrftimesOfTheLocalTime) {
  const char* zones[] = {kTestTimeZone, "UTC0", "EST5EDT,M3.2.0,M11.1.0", "<+0530>-5:30"};
  // Edges of the calendar: at 1710054000 EST5EDT jumps from 01:59:59 to 03:00:00, at 1730613600 it
  // falls back to 01:00:00. 951782400 is the leap day of 2000; 4107542399 ends February 2100,
  // which has none. 253402300799 and the second after it straddle year 10000 in UTC, so both the
  // hand-written digits and the strftime branch of local_time_text run.
  const std::time_t seconds[] = {0,
                                 1,
                                 59,
                                 1714542309,
                                 1710054000,
                                 1710057599,
                                 1710057600,
                                 1730613600,
                                 951782400,
                                 4107542399,
                                 -1,
                                 -62135596800,
                                 -62198755200,
                                 253402300799,
                                 253402300800,
                                 32503680000};
  for (const char* name : zones) {
    ScopedTimeZone zone(name);
    for (std::time_t at : seconds) {
      std::tm local{};
      ASSERT_NE(::localtime_r(&at, &local), nullptr);
      char expected[64];
      const std::size_t length = std::strftime(expected, sizeof expected, kFileTimeFormat, &local);
      EXPECT_EQ(local_time_text(at).value(), std::string(expected, length))
          << "at " << at << " in " << name;
    }
  }
}

TEST(FileTimeTest, TextIsCutToTheSecond) {
  ScopedTimeZone zone(kTestTimeZone);
  TestFolder folder;
  std::filesystem::path path = folder / "t.txt";
  write_test_file(path, "x");
  // Rounding to the nearest second would give 13:45:10. utimensat is called directly because
  // set_last_write_time_text sets whole seconds only.
  struct timespec times[2] = {{1714542309, 999999999}, {1714542309, 999999999}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(last_write_time_text(path).value(), "2024-05-01 13:45:09");
}

TEST(FileTimeTest, RefusesTextsThatAreNoTime) {
  TestFolder folder;
  std::filesystem::path path = folder / "t.txt";
  write_test_file(path, "x");
  ASSERT_TRUE(set_last_write_time_text(path, "2001-02-03 04:05:06").ok());
  // The shape check stops the texts of a wrong length and the one with 'T', which has the right 19
  // characters but no blank at index 10. Month 13 and hour 24 pass the shape and fail the ranges.
  // 02-30 passes both and is caught only after mktime, which turns it into March 1.
  const char* bad[] = {"",
                       "2024-05-01",
                       "2024-05-01T13:45:09",
                       "2024-05-01 13:45:09.123",
                       "2024-5-01 13:45:09",
                       " 2024-05-01 13:45:09",
                       "2024-13-01 13:45:09",
                       "2024-02-30 13:45:09",
                       "2024-05-01 24:00:00"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    Result<void> set = set_last_write_time_text(path, text);
    ASSERT_FALSE(set.ok());
    EXPECT_EQ(set.error().code, ERROR_INVALID_PARAMETER);
  }
  // Read back after the refusals: a refused text must leave the earlier time in place.
  EXPECT_EQ(last_write_time_text(path).value(), "2001-02-03 04:05:06");
}

TEST(FileTimeTest, SetsTimeOfReadOnlyFileAndReportsMissingOne) {
  TestFolder folder;
  std::filesystem::path path = folder / "ro.txt";
  write_test_file(path, "x");
  ASSERT_TRUE(set_read_only(path, true).ok());
  EXPECT_TRUE(set_last_write_time_text(path, "2010-10-10 10:10:10").ok());
  EXPECT_EQ(last_write_time_text(path).value(), "2010-10-10 10:10:10");
  Result<std::string> missing = last_write_time_text(folder / "none.txt");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, ERROR_FILE_NOT_FOUND);
}

TEST(FileSizeTest, SizesBeyondFourGigabytes) {
  // A sparse file: the size is real, the disk use is not.
  constexpr std::uint64_t kLargeSizeBytes = 5ull * 1024 * 1024 * 1024 + 7;
  TestFolder folder;
  std::filesystem::path path = folder / "large.bin";
  write_test_file(path, "");
  // truncate grows the empty file to 5368709127 bytes. A size cut to 32 bits would come out as
  // 1073741831.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kLargeSizeBytes)), 0);
  EXPECT_EQ(get_file_size(path).value(), kLargeSizeBytes);
  EXPECT_EQ(get_file_size(folder / "none").error().code, ERROR_FILE_NOT_FOUND);
}

TEST(FileStampTest, ContentChangesMoveItAttributeChangesDoNot) {
  TestFolder folder;
  std::filesystem::path path = folder / "plan.dwg";
  write_test_file(path, "drawing");
  ASSERT_TRUE(set_last_write_time_text(path, "2024-05-01 10:00:00").ok());
  const FileStamp first = get_file_stamp(path).value();
  EXPECT_EQ(first.size, 7u);
  ASSERT_TRUE(set_read_only(path, true).ok());
  ASSERT_TRUE(set_read_only(path, false).ok());
  EXPECT_EQ(get_file_stamp(path).value(), first) << "an attribute is no content";

  // The same size and time again, through a new file under the name: another content.
  const std::filesystem::path other = folder / "other.dwg";
  // Made while `path` still exists, so the two files cannot have the same id. Size (7) and time
  // agree, which leaves only the id to tell the stamps apart.
  write_test_file(other, "DRAWING");
  ASSERT_TRUE(set_last_write_time_text(other, "2024-05-01 10:00:00").ok());
  std::filesystem::rename(other, path);
  const FileStamp replaced = get_file_stamp(path).value();
  EXPECT_NE(replaced, first);
  EXPECT_EQ(replaced.write_time_ns, first.write_time_ns);

  // Written in place: a new time.
  write_test_file(path, "DRAWING2");
  EXPECT_NE(get_file_stamp(path).value(), replaced);
  EXPECT_EQ(get_file_stamp(folder / "none").error().code, ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace platform::fs
