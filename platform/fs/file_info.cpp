#include "platform/fs/file_info.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "platform/fs/win_error.h"

namespace platform::fs {
namespace {

// Room for "YYYY-MM-DD HH:MM:SS" and a terminator, with years past 9999 too.
constexpr std::size_t kTimeTextBytes = 32;

// The shape of a time text: digits where 'd' stands, the other characters as they are.
constexpr std::string_view kTimeTextShape = "dddd-dd-dd dd:dd:dd";

// Parses kFileTimeFormat strictly: every field present with all its digits, nothing else.
bool parse_time_text(const std::string& text, std::tm& tm) {
  if (text.size() != kTimeTextShape.size())
    return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (kTimeTextShape[i] == 'd' ? !digit : text[i] != kTimeTextShape[i])
      return false;
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, consumed = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &year, &month, &day, &hour, &minute,
                  &second, &consumed) != 6 ||
      static_cast<std::size_t>(consumed) != text.size()) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 ||
      hour < 0 || minute < 0 || second < 0 || year < 1601) {
    return false;
  }
  tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return true;
}

}  // namespace

Result<FileStamp> get_file_stamp(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return error_from_errno(errno, path);
  constexpr std::int64_t kNsPerSecond = 1000000000;
  return FileStamp{static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNsPerSecond + st.st_mtim.tv_nsec,
                   static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_ino)};
}

Result<std::uint64_t> get_file_size(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return error_from_errno(errno, path);
  return static_cast<std::uint64_t>(st.st_size);
}

Result<std::string> last_write_time_text(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return error_from_errno(errno, path);
  return local_time_text(st.st_mtim.tv_sec);
}

Result<std::string> local_time_text(std::time_t seconds) {
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr)
    return windows_error(ERROR_INVALID_PARAMETER);
  const int year = local.tm_year + 1900;
  if (year < 1000 || year > 9999) {
    char text[kTimeTextBytes];
    std::size_t length = std::strftime(text, sizeof text, kFileTimeFormat, &local);
    return std::string(text, length);
  }
  // A listing tells thousands of times, and strftime costs twice the conversion to local
  // time: four-digit years are written here, as strftime writes them.
  std::string text(kTimeTextShape);
  auto put = [&text](std::size_t at, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10)
      text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
  };
  put(0, year, 4);
  put(5, local.tm_mon + 1, 2);
  put(8, local.tm_mday, 2);
  put(11, local.tm_hour, 2);
  put(14, local.tm_min, 2);
  put(17, local.tm_sec, 2);
  return text;
}

Result<void> set_last_write_time_text(const std::filesystem::path& path, const std::string& text) {
  std::tm local{};
  if (!parse_time_text(text, local))
    return windows_error(ERROR_INVALID_PARAMETER);
  std::tm normalised = local;
  time_t seconds = std::mktime(&normalised);
  // mktime rolls "02-30" into March; Windows refuses such a date.
  if (seconds == static_cast<time_t>(-1) || normalised.tm_mday != local.tm_mday ||
      normalised.tm_mon != local.tm_mon) {
    return windows_error(ERROR_INVALID_PARAMETER);
  }
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    return error_from_errno(errno, path);
  return Success{};
}

}  // namespace platform::fs
