/*
 * Builds the description of the control's type library that registration passes to the COM layer,
 * both to write the library's keys and to remove them. It is built on the first call, and later
 * calls return a reference to the same object, so callers share it and never own it. The dispatch
 * ids and GUIDs are named constants, so a method added here needs an id that the control's own
 * dispatch answers to.
 */
#include "control/module/vistrel_type_library.h"

#include "control/module/vistrel_ids.h"
#include "platform/com/control_base.h"

namespace control {
namespace {

namespace com = platform::com;

// 0x409 is 1033 in decimal. The registry key carries the hex form, so the module's path ends up
// under "1.0\409\win64".
constexpr uint32_t kTypeLibraryLocale = 0x409;

}  // namespace

const com::TypeLibrary& VistrelTypeLibrary() {
  // The language guarantees that a local static is initialised once, even when two threads make
  // the first call. The pair 1, 0 is the version 1.0 and has to agree with the version text that
  // RegisterVistrelModule gives the control's class.
  static const com::TypeLibrary library{LIBID_VistrelX64Lib,
                                        "VistrelX64Lib",
                                        1,
                                        0,
                                        kTypeLibraryLocale,
                                        "VistrelX64.hlp",
                                        "VistrelX64 ActiveX Control",
                                        {
                                            {DIID_VistrelX64,
                                             "_VistrelX64",
                                             "VistrelX64 Control interface",
                                             false,
                                             {{"AboutBox", com::kDispIdAboutBox},
                                              {"InitViewer", dispidInitViewer},
                                              {"SetToolBar", dispidSetToolBar},
                                              {"OpenFile", dispidOpenFile}}},
                                            {DIID_VistrelX64Events,
                                             "_VistrelX64Events",
                                             "VistrelX64 Control Interface",
                                             true,
                                             {{"OnFileOpen", eventidOnFileOpen},
                                              {"OnFileProgress", eventidOnFileProgress},
                                              {"OnInit", eventidOnInit}}},
                                        },
                                        {{CLSID_VistrelX64, "VistrelX64", "VistrelX64 Control"}}};
  return library;
}

}  // namespace control
