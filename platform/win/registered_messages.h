// RegisterWindowMessage: a message id for a name, the same id for the same name (ignoring
// case) each time it is asked for, from 0xC000 on. Ids are handed out per process, in the
// order names are first asked for, so they agree between windows of one process.
// Thread: any.
#pragma once

#include <string_view>

#include "platform/win/types.h"

namespace platform::win {

inline constexpr Uint kFirstRegisteredMessage = 0xC000;

Uint register_window_message(std::string_view name);

}  // namespace platform::win
