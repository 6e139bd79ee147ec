// The control module's count of live objects and server locks (DllCanUnloadNow).
#pragma once

#include "platform/com/unknown.h"

namespace control {

platform::com::ModuleUsage& ModuleUsage();

}  // namespace control
