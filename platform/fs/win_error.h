// Windows error codes of file calls, their system message texts, and errno mapping.
//
// The numbers are Windows' own and never change: they reach reports and tests.
// Only the codes that the file layer gives (or its callers format) are listed.
// Thread: any.
#pragma once

#include <filesystem>
#include <string>

#include "platform/result.h"

namespace platform::fs {

enum WindowsError : int {
  ERROR_SUCCESS = 0,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_TOO_MANY_OPEN_FILES = 4,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_NOT_SAME_DEVICE = 17,
  ERROR_WRITE_PROTECT = 19,
  ERROR_GEN_FAILURE = 31,
  ERROR_SHARING_VIOLATION = 32,
  ERROR_HANDLE_DISK_FULL = 39,
  ERROR_FILE_EXISTS = 80,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_DISK_FULL = 112,
  ERROR_INVALID_NAME = 123,
  ERROR_DIR_NOT_EMPTY = 145,
  ERROR_ALREADY_EXISTS = 183,
  ERROR_FILENAME_EXCED_RANGE = 206,
  ERROR_DIRECTORY = 267,
  ERROR_IO_DEVICE = 1117,
};
constexpr ErrorDomain error_domain_of(WindowsError) {
  return ErrorDomain::kWindows;
}

// The zh-CN Windows system message of `code` as FormatMessage gives it, without
// the "\r\n" that FormatMessage appends; "" for a code not in the list above.
std::string system_message(int code);

// The Windows code that the same failure gives on Windows. ENOENT becomes
// ERROR_FILE_NOT_FOUND; error_from_errno tells it apart from a missing folder.
// An errno without a counterpart gives ERROR_GEN_FAILURE.
int windows_code_from_errno(int err);

// Error{code, system_message(code)}.
Error windows_error(int code);

// The Error of a failed call on `path` with `err` (errno): ENOENT with a missing
// parent folder gives ERROR_PATH_NOT_FOUND, as Windows does. The message is the
// system text, or strerror when the code has none.
Error error_from_errno(int err, const std::filesystem::path& path);

}  // namespace platform::fs
