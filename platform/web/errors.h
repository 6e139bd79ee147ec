// Error codes of the browser stand-in (platform::Error::code). Numbers are fixed; a
// removed code leaves its number empty.
#pragma once

#include "platform/result.h"

namespace platform::web {

enum WebError : int {
  kErrorEngineNotFound = 1,   // the Chromium binary is missing
  kErrorEngineStart = 2,      // fork, pipes or the first reply failed
  kErrorEngineGone = 3,       // the pipe closed: Chromium ended
  kErrorTimedOut = 4,         // no reply within the time-out
  kErrorProtocol = 5,         // Chromium answered a command with an error
  kErrorNoBrowser = 6,        // the browser or frame is closed or unknown
  kErrorBadScript = 7,        // an extension text that cannot be converted
  kErrorScriptException = 8,  // the script threw
  kErrorDevToolsOff = 9,      // no longer given: the developer tools need no debugging port
};
constexpr ErrorDomain error_domain_of(WebError) {
  return ErrorDomain::kWeb;
}

}  // namespace platform::web
