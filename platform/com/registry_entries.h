// What the COM stand-in's registration code shares when it writes its keys under HKCR.
// Internal to platform/com.
#pragma once

#include <string_view>

#include "platform/com/hresult.h"
#include "platform/registry/registry.h"
#include "platform/result.h"

namespace platform::com::detail {

// The registration calls answer registry failures as HRESULTs.
inline Error as_hresult(const Error& error) {
  return com_error(hresult_of(error), error.message);
}

// Makes `subkey` below `parent` (with its parents) and sets its default value.
inline Result<void> set_default(const registry::Key& parent, std::string_view subkey,
                                std::string_view value) {
  ATELION_ASSIGN_OR_RETURN(registry::Key key, parent.create(subkey));
  return key.set_string("", value);
}

}  // namespace platform::com::detail
