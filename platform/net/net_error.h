// The failures of platform::net, numbered as the system's Internet layer (WinINet)
// numbers them, so that codes shown in texts keep their Windows values. Never
// renumbered; codes the stand-in does not produce are left out.
#pragma once

#include "platform/result.h"

namespace platform::net {

enum NetError : int {
  kErrorInsufficientBuffer = 122,            // a reply larger than the caller's limit
  kErrorInternetTimeout = 12002,             // no connection or no data within the time-out
  kErrorInternetInternalError = 12004,       // anything not listed here; the message says what
  kErrorInternetInvalidUrl = 12005,          // the address cannot be parsed
  kErrorInternetUnrecognizedScheme = 12006,  // a scheme other than http and https
  kErrorInternetNameNotResolved = 12007,     // the host name does not resolve
  kErrorInternetOperationCancelled = 12017,  // the caller's stop flag ended the request
  kErrorInternetCannotConnect = 12029,       // refused or unreachable
  kErrorInternetConnectionAborted = 12030,   // the reply ended before its announced length
  kErrorInternetConnectionReset = 12031,     // the connection failed while sending or receiving
  kErrorInternetInvalidCa = 12045,           // the server's certificate is not trusted for the host
  kErrorHttpInvalidServerResponse = 12152,   // the reply is not HTTP, or there is none
  kErrorHttpRedirectFailed = 12156,          // too many redirects, or a redirect to another scheme
  kErrorInternetSecurityChannelError = 12157,  // the TLS handshake failed
};
constexpr ErrorDomain error_domain_of(NetError) {
  return ErrorDomain::kWindows;
}

}  // namespace platform::net
