// Chromium's numeric net error codes by their names.
#pragma once

#include <string>
#include <string_view>

namespace platform::web {

// "net::ERR_CONNECTION_REFUSED" (or without "net::") -> -102. Unknown names give -2
// (ERR_FAILED), as Chromium reports an unspecified failure.
int net_error_code(std::string_view error_text);
// The net error text of a request interception's failure name: "ConnectionRefused" ->
// "net::ERR_CONNECTION_REFUSED".
std::string fetch_error_text(std::string_view reason);

}  // namespace platform::web
