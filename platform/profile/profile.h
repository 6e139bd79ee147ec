// The INI profile functions (GetPrivateProfileString, GetPrivateProfileInt,
// WritePrivateProfileString) with Windows' behaviour, byte for byte.
//
// Texts are UTF-8 on both sides of the calls. In the file:
// - a new file is written in code page 936 ("ANSI"), lines ending in CR LF; a file that
//   starts with FF FE is read and written as UTF-16LE and keeps its mark; any other
//   existing file is code page 936. A character that code page 936 lacks is written as
//   Windows writes it: its best fit, else '?' (platform/text/encoding.h).
// - section and key names compare without regard to case and are trimmed of blanks.
// - a write changes only the line it concerns: comments, blank lines and lines the
//   functions do not understand stay as they are, byte for byte.
// Nothing is cached outside a ReadBatch: every call reads the file, so a write is seen by
// every process at once. Writes replace the file atomically under a lock on its folder, so a reader
// never sees half a file and concurrent writers (threads or processes) lose nothing.
// Every call opens the file as Windows does, sharing reading and writing with other opens:
// while an open through platform/fs (file.h) refuses to share reading, a read gives the
// default and a write fails; while one refuses to share writing, a write fails. Thread: any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/win_error.h"
#include "platform/profile/read_batch.h"
#include "platform/result.h"

namespace platform::profile {

// What GetPrivateProfileString gives: the text, and the count of characters (UTF-16
// code units, as Windows counts them) that it copied into the caller's buffer.
struct ProfileString {
  std::string text;
  std::uint32_t length = 0;
  // What GetLastError tells after the call: 0 when the file was read or does not exist;
  // the code of the failure when it could not be read and the default was given:
  // ERROR_SHARING_VIOLATION while an open through platform/fs refuses to share reading,
  // ERROR_ACCESS_DENIED for a folder or a file without read permission.
  int error = 0;
};

// GetPrivateProfileString(section, key, default_value, buffer, buffer_chars, file).
// The key's value with the blanks around it removed and then one pair of enclosing
// double or single quotes stripped; "Key=" gives "". A missing file, section or key
// gives `default_value` with its trailing spaces removed. The result holds at most
// buffer_chars - 1 characters (a buffer of 0 characters gets nothing); a cut never
// splits a surrogate pair. A line without '=' is no key.
ProfileString read_string(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, std::string_view default_value,
                          std::size_t buffer_chars);

// read_string(...).text.
std::string get_string(const std::filesystem::path& file, std::string_view section,
                       std::string_view key, std::string_view default_value,
                       std::size_t buffer_chars);

// GetPrivateProfileInt(section, key, default_value, file): `default_value` when the key
// is missing or its value is empty; otherwise the leading integer of the value, read as
// Windows reads it: leading blanks, one optional sign, then decimal digits, or binary,
// octal or hexadecimal digits after "0b", "0o" or "0x"; reading stops at the first
// other character ("42abc" is 42, "abc" is 0). The count wraps modulo 2^32 and the
// result is Windows' UINT taken as int ("-1" is -1, "4294967297" is 1).
int get_int(const std::filesystem::path& file, std::string_view section, std::string_view key,
            int default_value);

// WritePrivateProfileString(section, key, value, file).
// - key and value given: replaces the key's value in place, or adds "key=value" after
//   the last line of the section that is not blank, or adds "[section]" and the key at
//   the end of the file (after its last line, no blank line added). An empty value
//   writes "key=". A missing file is created.
// - no value: deletes the key's line. No key: deletes the section, its header and every
//   line up to the next section. Deleting from a missing file creates it empty, as
//   Windows does; deleting what is not there changes nothing else.
// Refused with ERROR_INVALID_PARAMETER, so that no text can add lines of its own to the
// file: a CR, LF or NUL in the section, key or value; an empty key; a key that contains
// '=' or starts with '['.
// Other errors, with platform/fs's codes (win_error.h): ERROR_ACCESS_DENIED (the file is
// read-only: its owner-write bit is cleared; or no permission; or an empty file name),
// ERROR_PATH_NOT_FOUND, ERROR_SHARING_VIOLATION (an open through platform/fs refuses to
// share reading or writing, or another writer kept the folder locked too long),
// ERROR_DISK_FULL, ERROR_GEN_FAILURE. A refused write changes nothing.
Result<void> write_string(const std::filesystem::path& file, std::string_view section,
                          std::optional<std::string_view> key,
                          std::optional<std::string_view> value);

}  // namespace platform::profile
