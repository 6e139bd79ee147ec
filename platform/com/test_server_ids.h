// The identities of the runtime tests' server (test_server.cpp), shared with the tests.
#pragma once

#include "platform/com/dispatch.h"

namespace platform::com::test_server {

// The ids share their first and third fields and differ in the second field and the last byte,
// which run from 1 to 5; a new id needs a number of its own.
inline constexpr Guid kControlClsid{0x5E1A0C01, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
inline constexpr Guid kPageClsid{0x5E1A0C01, 0x0002, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
inline constexpr Guid kLibraryId{0x5E1A0C01, 0x0003, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};
inline constexpr Guid kEventsIid{0x5E1A0C01, 0x0004, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x04}};
inline constexpr Guid kCategory{0x5E1A0C01, 0x0005, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x05}};
inline constexpr const char* kControlProgId = "ATELION.TestControl.1";

inline constexpr DispId kDispIdAdd = 1;
inline constexpr DispId kDispIdFail = 2;
inline constexpr DispId kDispIdPing = 3;
inline constexpr DispId kDispIdColour = 4;
// Equal to kDispIdAdd without a clash: this number belongs to the events interface, the others to
// the control's own members.
inline constexpr DispId kDispIdOnPing = 1;

inline constexpr int kPageTemplateId = 29001;
inline constexpr int kPageComboId = 29002;

}  // namespace platform::com::test_server
