/*
 * Formats result numbers, builds errors from them and maps other errors back to a result.
 */
#include "platform/com/hresult.h"

#include <cstdio>

namespace platform::com {

std::string hresult_text(Hresult hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

Error com_error(Hresult hr, std::string reason) {
  return Error(ErrorDomain::kHresult, hr, std::move(reason));
}

// Windows code 5, for example, becomes 0x80070005, while an error from any other domain loses its
// own code and becomes kEFail.
Hresult hresult_of(const Error& error) {
  if (error.domain == ErrorDomain::kHresult)
    return error.code;
  if (error.domain == ErrorDomain::kWindows)
    return hresult_from_win32(error.code);
  return kEFail;
}

Result<void> check_hresult(Hresult hr, std::string_view what) {
  if (succeeded(hr))
    return Success{};
  return com_error(hr, std::string(what) + " failed: " + hresult_text(hr));
}

}  // namespace platform::com
