// Size and last-write time of a file; times as local-time texts, as the system
// compares and stores them ("2024-05-01 13:45:09").
// Local time follows the TZ of the process, as on Windows it follows the machine's zone.
// Thread: any (reads the time zone once per call through localtime_r/mktime).
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/result.h"

namespace platform::fs {

// The format of every file-time text.
inline constexpr const char* kFileTimeFormat = "%Y-%m-%d %H:%M:%S";

// What tells one content of a file from another without reading it: the last-write
// time to the nanosecond, the size and the file's id (a save through a temporary file
// gives a new one). Attribute changes (read-only, owner, access time) leave it as it was.
struct FileStamp {
  std::int64_t write_time_ns = 0;
  std::uint64_t size = 0;
  std::uint64_t file_id = 0;
  bool operator==(const FileStamp&) const = default;
};
Result<FileStamp> get_file_stamp(const std::filesystem::path& path);

// Size in bytes of a file (64-bit).
Result<std::uint64_t> get_file_size(const std::filesystem::path& path);

// Last-write time in local time, to the second, in kFileTimeFormat.
Result<std::string> last_write_time_text(const std::filesystem::path& path);
// A time in seconds since the epoch as last_write_time_text tells it.
Result<std::string> local_time_text(std::time_t seconds);

// Sets the last-write (and last-access) time from a local-time text in kFileTimeFormat,
// to the second. A text that is not such a time gives ERROR_INVALID_PARAMETER. Works
// on read-only files too: times are attributes, not data (SetFileTime needs no write
// access to the data on Windows either).
Result<void> set_last_write_time_text(const std::filesystem::path& path, const std::string& text);

}  // namespace platform::fs
