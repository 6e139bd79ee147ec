// Error codes of the browser stand-in (platform::Error::code). Numbers are fixed; a
// removed code leaves its number empty.
#pragma once

namespace platform::web {

inline constexpr int kErrorEngineNotFound = 1;   // the Chromium binary is missing
inline constexpr int kErrorEngineStart = 2;      // fork, pipes or the first reply failed
inline constexpr int kErrorEngineGone = 3;       // the pipe closed: Chromium ended
inline constexpr int kErrorTimedOut = 4;         // no reply within the time-out
inline constexpr int kErrorProtocol = 5;         // Chromium answered a command with an error
inline constexpr int kErrorNoBrowser = 6;        // the browser or frame is closed or unknown
inline constexpr int kErrorBadScript = 7;        // an extension text that cannot be converted
inline constexpr int kErrorScriptException = 8;  // the script threw
inline constexpr int kErrorDevToolsOff = 9;      // developer tools need the debugging setting

}  // namespace platform::web
