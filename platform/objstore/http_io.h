// The HTTP layer of the object store: started once before any request and released
// after the last one (the transfer dialogs do so around their run), and the layer's
// log level. Starting is counted: each successful http_io_initialize needs one
// http_io_deinitialize. Thread: the transfer dialog's thread (the UI thread).
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform::objstore {

// Starts the HTTP layer (the global state of libcurl). Fails with
// kStatusNotInitialized when the library cannot start; the callers then show their
// "初始化网络失败！" box.
[[nodiscard]] Result<void> http_io_initialize(std::string_view user_agent);
// Releases one start; the last one releases the library.
void http_io_deinitialize();
// True between a successful start and its release; requests made outside fail with
// kStatusNotInitialized.
bool http_io_initialized();
// The user agent of the current start ("" when none was given).
std::string http_io_user_agent();

// Lets the next http_io_initialize fail, so that tests can reach the callers' failure path.
void http_io_fail_next_initialize_for_testing();

// The SDK's log levels. Failed requests are logged (method, host, path and status, never
// a header or the query, which carry signatures) at kWarn, successful ones at kDebug.
enum class LogLevel : int { kOff = 0, kFatal = 1, kError = 2, kWarn = 3, kInfo = 4, kDebug = 5 };
void log_set_level(LogLevel level);
LogLevel log_level();

}  // namespace platform::objstore
