// The browser control's identity that its hosts share: the class it registers for
// itself, its program id, and the number of the one method the hosts call.
#pragma once

#include "platform/com/guid.h"

// {A2290C1F-8D97-407C-B052-6BBEEC28230B}
inline constexpr platform::com::Guid CLSID_VistrelX64{
    0xA2290C1F, 0x8D97, 0x407C, {0xB0, 0x52, 0x6B, 0xBE, 0xEC, 0x28, 0x23, 0x0B}};
inline constexpr const char* kVistrelProgId = "VISTREL.VistrelX64.1";
// OpenFile(BSTR FileName) -> I4.
inline constexpr int kDispIdOpenFile = 8;
