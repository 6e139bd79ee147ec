// The module's self-registration: the type library, the two classes and the two
// component categories, in the order and with the results hosts and installers expect
// (0x80040200 for the type library, 0x80040201 for a class, the category manager's own
// result for a category step; nothing done is rolled back).
// The tool-box bitmap 3113 the control's registration names does not exist among the
// module's resources, so no ToolboxBitmap32 key is written.
// Thread: the thread that registers the module.
#pragma once

#include <filesystem>

#include "platform/com/hresult.h"

namespace control {

platform::com::Hresult RegisterVistrelModule(const std::filesystem::path& module);
platform::com::Hresult UnregisterVistrelModule();

}  // namespace control
