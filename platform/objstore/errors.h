// Status codes of the object-storage layer for failures that have no reply of the
// service: they are negative so that they never meet an HTTP status. Numbers are
// fixed; a removed code leaves its number empty.
#pragma once

#include "platform/result.h"

namespace platform::objstore {

enum StatusCode : int {
  // The HTTP layer was not started (http_io_initialize) or could not start.
  kStatusNotInitialized = -990,
  // A required argument is empty or out of range (no endpoint, key or upload id, a
  // file range that the file does not hold, an expiry that is not a decimal number).
  kStatusInvalidArgument = -991,
  // The connection could not be made (refused, name not found, reset before a reply).
  kStatusConnectionFailed = -992,
  // The request went past one of the controller's time-outs.
  kStatusRequestTimeout = -993,
  // The local file of a part could not be opened or read.
  kStatusOpenFileError = -994,
  // The service answered with a success status but a body that is not the expected XML
  // (or is its error document).
  kStatusBadReply = -995,
  // Any other failure of the HTTP layer.
  kStatusInternalError = -996,
};
constexpr ErrorDomain error_domain_of(StatusCode) {
  return ErrorDomain::kObjectStore;
}

// The error code names the layer puts into Status::error_code with the codes above.
inline constexpr const char* kErrorCodeHttpIo = "HttpIoError";
inline constexpr const char* kErrorCodeInvalidArgument = "InvalidArgument";
inline constexpr const char* kErrorCodeOpenFile = "OpenFileFail";
inline constexpr const char* kErrorCodeBadReply = "ParseXmlError";
inline constexpr const char* kErrorCodeNotInitialized = "NotInitialized";

}  // namespace platform::objstore
