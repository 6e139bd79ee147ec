// Error codes of the window stand-in. Where Windows has a code for the same failure the
// number is the Windows one; never renumber.
#pragma once

namespace platform::win {

inline constexpr int kErrorAccessDenied = 5;        // ERROR_ACCESS_DENIED: window of another thread
inline constexpr int kErrorInvalidParameter = 87;   // ERROR_INVALID_PARAMETER
inline constexpr int kErrorMessageSyncOnly = 1159;  // ERROR_MESSAGE_SYNC_ONLY: posting WM_COPYDATA
inline constexpr int kErrorInvalidWindowHandle = 1400;  // ERROR_INVALID_WINDOW_HANDLE
inline constexpr int kErrorInvalidThreadId = 1444;      // ERROR_INVALID_THREAD_ID
inline constexpr int kErrorTableIo = 20001;      // the window table could not be read or written
inline constexpr int kErrorTransport = 20002;    // a desktop socket failed
inline constexpr int kErrorClipboardIo = 20003;  // the clipboard store could not be read or written

}  // namespace platform::win
