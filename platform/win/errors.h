// Error codes of the window stand-in. Where Windows has a code for the same failure the
// number is the Windows one; never renumber.
#pragma once

#include "platform/result.h"

namespace platform::win {

enum WinError : int {
  kErrorAccessDenied = 5,            // ERROR_ACCESS_DENIED: window of another thread
  kErrorInvalidParameter = 87,       // ERROR_INVALID_PARAMETER
  kErrorNotifyEnumDir = 1022,        // ERROR_NOTIFY_ENUM_DIR: changes were lost (queue overflow)
  kErrorMessageSyncOnly = 1159,      // ERROR_MESSAGE_SYNC_ONLY: posting WM_COPYDATA
  kErrorInvalidWindowHandle = 1400,  // ERROR_INVALID_WINDOW_HANDLE
  kErrorInvalidThreadId = 1444,      // ERROR_INVALID_THREAD_ID
  kErrorNotEnoughQuota = 1816,       // ERROR_NOT_ENOUGH_QUOTA: the kernel's watch limit
  kErrorTableIo = 20001,             // the window table could not be read or written
  kErrorTransport = 20002,           // a desktop socket failed
  kErrorClipboardIo = 20003,         // the clipboard store could not be read or written
};
constexpr ErrorDomain error_domain_of(WinError) {
  return ErrorDomain::kWindows;
}

}  // namespace platform::win
