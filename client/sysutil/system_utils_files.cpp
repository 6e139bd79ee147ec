// Files and folders of system_utils.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <optional>
#include <system_error>

#include "client/sysutil/system_utils.h"
#include "platform/fs/attributes.h"
#include "platform/fs/file_info.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/folders.h"
#include "platform/fs/regular_file.h"
#include "platform/text/format.h"

#ifndef ATELION_CLIENT_VERSION
#error "ATELION_CLIENT_VERSION is set by the build"
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* kMissingDriveFormat = "%s所在磁盘不存在！";
// Seconds between 1601-01-01 and 1970-01-01, and file-time ticks per second.
constexpr std::int64_t kFileTimeEpochOffsetSeconds = 11644473600LL;
constexpr std::int64_t kFileTimeTicksPerSecond = 10'000'000LL;
// How far into a DXF its header's $ACADVER is looked for.
constexpr std::size_t kDxfHeaderScanBytes = 64 * 1024;

std::string WithoutInvalidChars(const std::string& text, bool keepSeparator) {
  std::string out;
  for (char c : text) {
    std::string_view invalid(kInvalidNameChars);
    if (invalid.find(c) != std::string_view::npos && !(keepSeparator && c == '/'))
      continue;
    out.push_back(c);
  }
  return out;
}

// The folder a path's drive stands for: a drive folder of the machine root ("<root>/d")
// for paths under it, else the path's first folder below "/".
fs::path DriveOf(const fs::path& path) {
  fs::path root = platform::fs::machine_root();
  auto rel = path.lexically_relative(root);
  if (!rel.empty() && *rel.begin() != "..")
    return root / *rel.begin();
  auto it = path.begin();
  if (it == path.end())
    return path;
  fs::path drive = *it;
  if (++it != path.end())
    drive /= *it;
  return drive;
}

bool IsDrawingMark(const std::string& mark, int& year) {
  if (mark.size() < 6 || mark.compare(0, 4, "AC10") != 0)
    return false;
  std::string digits = mark.substr(4, 2);
  year = digits == "18" ? 2004 : digits == "21" ? 2007 : digits == "24" ? 2010 : 2000;
  return true;
}

}  // namespace

bool FolderExists(const std::string& folder) {
  std::error_code ec;
  return !folder.empty() && fs::is_directory(folder, ec);
}

std::string StripInvalidNameChars(const std::string& text) {
  return WithoutInvalidChars(text, false);
}

bool EnsureFolderExists(std::string& folder, std::string& message) {
  if (FolderExists(folder))
    return true;
  std::error_code ec;
  fs::path drive = DriveOf(fs::path(folder));
  if (!fs::is_directory(drive, ec)) {
    message = platform::text::format(kMissingDriveFormat, folder.c_str());
    return false;
  }
  // Every part is cleaned of the characters no name may hold, and each level made in
  // turn (a level that exists already is fine).
  std::string cleaned = WithoutInvalidChars(folder, true);
  for (size_t at = cleaned.find('/', 1); at != std::string::npos; at = cleaned.find('/', at + 1))
    fs::create_directory(cleaned.substr(0, at), ec);
  fs::create_directory(cleaned, ec);
  folder = cleaned;
  // Said only when the folder is really there: a failed creation is no success.
  return FolderExists(folder);
}

bool DeleteFolderRecursive(const std::string& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec)
    return false;
  for (const auto& entry : it) {
    const fs::path& path = entry.path();
    if (entry.is_symlink(ec) || !entry.is_directory(ec)) {
      if (entry.is_symlink(ec))
        fs::remove(path, ec);
      else
        // What cannot be deleted stays; the folder's own removal then reports it.
        (void)platform::fs::delete_file(path);
    } else {
      DeleteFolderRecursive(path.native());
    }
  }
  return platform::fs::remove_folder(folder).ok();
}

std::string MakeCopyFileName(const std::string& folder, const std::string& name) {
  size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  std::string current = name;
  std::error_code ec;
  while (fs::exists(fs::path(folder + current), ec)) {
    size_t lastDot = current.rfind('.');
    // A name without an extension keeps its whole self before the suffix.
    std::string stem =
        (lastDot == std::string::npos || extension.empty()) ? current : current.substr(0, lastDot);
    current = stem + kCopySuffix + extension;
  }
  return folder + current;
}

std::uint32_t GetLocalFileSize(const std::string& path) {
  auto size = platform::fs::get_file_size(path);
  return size.ok() ? static_cast<std::uint32_t>(size.value() & 0xFFFFFFFFu) : 0;
}

std::string GetFileModifyTime(const std::string& path) {
  auto text = platform::fs::last_write_time_text(path);
  if (text.ok())
    return text.value();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, platform::fs::kFileTimeFormat, &local);
  return buffer;
}

namespace {

bool ParseLocalTime(const std::string& text, std::time_t& seconds) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int read =
      std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
  if (month == 0 || day == 0) {
    year = month = day = hour = minute = second = 0;
    read = std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d", &year, &month, &day, &hour, &minute,
                       &second);
  }
  if (read < 3 || year < 1601 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    return false;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;  // daylight saving as the zone has it on that day
  std::tm check = local;
  seconds = std::mktime(&local);
  // A day the month does not have (2月30日) is no valid time, as SystemTimeToFileTime says.
  return seconds != static_cast<std::time_t>(-1) && local.tm_mday == check.tm_mday &&
         local.tm_mon == check.tm_mon;
}

}  // namespace

bool ParseTimeTextToFileTime(const std::string& text, FILETIME& fileTime) {
  std::time_t seconds = 0;
  if (!ParseLocalTime(text, seconds))
    return false;
  fileTime = static_cast<FILETIME>(
      (static_cast<std::int64_t>(seconds) + kFileTimeEpochOffsetSeconds) * kFileTimeTicksPerSecond);
  return true;
}

bool SetFileTimeFromText(const std::string& path, const std::string& text) {
  std::time_t seconds = 0;
  std::error_code ec;
  // The Windows client opened the file for writing: a read-only file, a folder or a
  // missing file fail before anything changes.
  if (!ParseLocalTime(text, seconds) || !fs::is_regular_file(path, ec) ||
      platform::fs::is_read_only(path))
    return false;
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = seconds;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::string GetClientBuildVersion() {
  return ATELION_CLIENT_VERSION;
}

std::string GetFileVersionText(const std::string& path) {
  std::error_code ec;
  if (!path.empty() && fs::equivalent(path, GetExeFilePath(), ec))
    return GetClientBuildVersion();
  return std::string();
}

int GetDwgVersionYear(const std::string& path) {
  // Only a regular file: a FIFO under a drawing's name would hold the reader for good.
  const std::optional<std::string> read =
      platform::fs::read_regular_file_start(path, kDxfHeaderScanBytes);
  if (!read)
    return 2000;
  const std::string& head = *read;
  int year = 2000;
  if (IsDrawingMark(head.substr(0, 6), year))
    return year;
  // The host keeps drawings as DXF: the mark is the value of $ACADVER (group 1).
  size_t at = head.find("$ACADVER");
  if (at == std::string::npos)
    return 2000;
  size_t mark = head.find("AC10", at);
  if (mark != std::string::npos && mark - at < 32 && IsDrawingMark(head.substr(mark, 6), year))
    return year;
  return 2000;
}

std::string GetExeFilePath() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).native();
}
