// The control's type library as its module describes it (resource TYPELIB 1):
// VistrelX64Lib 1.0, locale 1033, the dispatch interface with the four declared methods,
// the event interface and the coclass. SetSkin and the stock Text are served by the
// control's dispatch table but not declared here.
// Thread: any (a constant).
#pragma once

#include "platform/com/type_library.h"

namespace control {

const platform::com::TypeLibrary& VistrelTypeLibrary();

}  // namespace control
