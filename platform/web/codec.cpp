/*
 * Maps Chromium's net error names to their numbers and builds such names from the failure names of
 * request interception. The two functions chain: fetch_error_text() gives a text that
 * net_error_code() accepts, prefix included. Neither keeps state; the lookup reads one constant
 * table.
 */
#include "platform/web/codec.h"

namespace platform::web {
namespace {

struct NetError {
  std::string_view name;
  int code;
};

// Chromium's own numbers (net/base/net_error_list.h), the ones a page load can report.
constexpr NetError kNetErrors[] = {
    {"ERR_IO_PENDING", -1},
    {"ERR_FAILED", -2},
    {"ERR_ABORTED", -3},
    {"ERR_INVALID_ARGUMENT", -4},
    {"ERR_INVALID_HANDLE", -5},
    {"ERR_FILE_NOT_FOUND", -6},
    {"ERR_TIMED_OUT", -7},
    {"ERR_FILE_TOO_BIG", -8},
    {"ERR_UNEXPECTED", -9},
    {"ERR_ACCESS_DENIED", -10},
    {"ERR_NOT_IMPLEMENTED", -11},
    {"ERR_INSUFFICIENT_RESOURCES", -12},
    {"ERR_OUT_OF_MEMORY", -13},
    {"ERR_BLOCKED_BY_CLIENT", -20},
    {"ERR_NETWORK_CHANGED", -21},
    {"ERR_BLOCKED_BY_ADMINISTRATOR", -22},
    {"ERR_BLOCKED_BY_RESPONSE", -27},
    {"ERR_CONNECTION_CLOSED", -100},
    {"ERR_CONNECTION_RESET", -101},
    {"ERR_CONNECTION_REFUSED", -102},
    {"ERR_CONNECTION_ABORTED", -103},
    {"ERR_CONNECTION_FAILED", -104},
    {"ERR_NAME_NOT_RESOLVED", -105},
    {"ERR_INTERNET_DISCONNECTED", -106},
    {"ERR_SSL_PROTOCOL_ERROR", -107},
    {"ERR_ADDRESS_INVALID", -108},
    {"ERR_ADDRESS_UNREACHABLE", -109},
    {"ERR_TUNNEL_CONNECTION_FAILED", -111},
    {"ERR_SSL_VERSION_OR_CIPHER_MISMATCH", -113},
    {"ERR_CONNECTION_TIMED_OUT", -118},
    {"ERR_PROXY_CONNECTION_FAILED", -130},
    {"ERR_NAME_RESOLUTION_FAILED", -137},
    {"ERR_CERT_COMMON_NAME_INVALID", -200},
    {"ERR_CERT_DATE_INVALID", -201},
    {"ERR_CERT_AUTHORITY_INVALID", -202},
    {"ERR_INVALID_URL", -300},
    {"ERR_DISALLOWED_URL_SCHEME", -301},
    {"ERR_UNKNOWN_URL_SCHEME", -302},
    {"ERR_TOO_MANY_REDIRECTS", -310},
    {"ERR_UNSAFE_REDIRECT", -311},
    {"ERR_UNSAFE_PORT", -312},
    {"ERR_INVALID_RESPONSE", -320},
    {"ERR_EMPTY_RESPONSE", -324},
    {"ERR_CONTENT_LENGTH_MISMATCH", -354},
    {"ERR_INCOMPLETE_CHUNKED_ENCODING", -355},
    {"ERR_INVALID_HTTP_RESPONSE", -370},
    {"ERR_HTTP_RESPONSE_CODE_FAILURE", -379},
    {"ERR_INSECURE_RESPONSE", -501},
};

}  // namespace

// The match is exact and case-sensitive. Since -2 is also the number of ERR_FAILED, a caller can't
// tell that error from an unlisted name.
int net_error_code(std::string_view error_text) {
  // On a text shorter than five characters substr() gives what there is, so the comparison fails
  // and remove_prefix() never runs past the end.
  if (error_text.substr(0, 5) == "net::")
    error_text.remove_prefix(5);
  for (const auto& e : kNetErrors)
    if (e.name == error_text)
      return e.code;
  return -2;
}

// Each capital after the first starts a new word: "TimedOut" becomes "net::ERR_TIMED_OUT". A run
// of capitals is split letter by letter, so "ABc" gives "A_BC". An empty reason leaves just
// "net::ERR_".
std::string fetch_error_text(std::string_view reason) {
  std::string text = "net::ERR_";
  for (size_t i = 0; i < reason.size(); ++i) {
    char c = reason[i];
    if (c >= 'A' && c <= 'Z') {
      // The prefix already ends in an underscore, so the first letter gets none.
      if (i > 0)
        text += '_';
      text += c;
    } else {
      // Digits and other characters pass unchanged.
      text += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  return text;
}

}  // namespace platform::web
