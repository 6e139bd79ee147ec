// The few local-file operations the transfers need, with failures as Windows error
// codes and the texts Windows gives for them (the download and upload reports show
// them). A private seam: the machine-wide file stand-in takes this job over.
// Thread: any.
#pragma once

#include <filesystem>
#include <string>

#include "platform/result.h"

namespace nsFTP::nsLocal {

// Windows error codes these operations report.
enum EWindowsError : int {
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorTooManyOpenFiles = 4,
  kErrorAccessDenied = 5,
  kErrorWriteProtect = 19,
  kErrorSharingViolation = 32,
  kErrorFileExists = 80,
  kErrorInvalidParameter = 87,
  kErrorDiskFull = 112,
  kErrorInvalidName = 123,
  kErrorAlreadyExists = 183,
  kErrorFilenameTooLong = 206,
};

// The Windows error code for a POSIX errno value (unknown values give access denied,
// Windows' answer for most refusals).
int WindowsErrorFromErrno(int errnoValue);

// The system's message text for a Windows error code, as a Chinese Windows gives it.
std::string SystemMessageText(int windowsError);

// Moves `from` to `to` and never replaces: a `to` that exists fails with
// kErrorAlreadyExists. Across file systems the file is copied and then removed.
platform::Result<void> MoveFileNoReplace(const std::filesystem::path& from,
                                         const std::filesystem::path& to);

// Removes a file; a file that is not there counts as removed.
platform::Result<void> DeleteFileIfPresent(const std::filesystem::path& path);

}  // namespace nsFTP::nsLocal
