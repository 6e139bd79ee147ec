// The data-protection stand-in's error codes (Windows numbers), shared by the sealing
// calls (protect.h) and the user's key file (user_key.h).
// Thread: any.
#pragma once

#include "platform/result.h"

namespace platform::protect {

enum ProtectError : int {
  kErrorInvalidData = 13,  // ERROR_INVALID_DATA: not a blob of this user's key
  kErrorGenFailure = 31,   // ERROR_GEN_FAILURE: the cipher itself failed
  kErrorIoDevice = 1117,   // ERROR_IO_DEVICE: the key file cannot be made or read
};
constexpr ErrorDomain error_domain_of(ProtectError) {
  return ErrorDomain::kWindows;
}

}  // namespace platform::protect
