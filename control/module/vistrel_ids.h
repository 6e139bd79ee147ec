// The control's identities, dispatch numbers, resource ids and commands. Numbers that
// hosts or stored files see never change.
#pragma once

#include "common/vistrelx/vistrel_class.h"
#include "platform/com/guid.h"

namespace control {

namespace com = platform::com;

// {B3554E93-A76C-44A4-8BFD-7EEC59F86CC7}
inline constexpr com::Guid CLSID_VistrelPropPage{
    0xB3554E93, 0xA76C, 0x44A4, {0x8B, 0xFD, 0x7E, 0xEC, 0x59, 0xF8, 0x6C, 0xC7}};
inline constexpr const char* kPropPageProgId = "VISTREL.VistrelX64PropPage.1";
// {1A564638-2ACE-4180-8BEB-E51664E52ED4}
inline constexpr com::Guid LIBID_VistrelX64Lib{
    0x1A564638, 0x2ACE, 0x4180, {0x8B, 0xEB, 0xE5, 0x16, 0x64, 0xE5, 0x2E, 0xD4}};
// {664EF1EE-A23A-4EC6-9B26-279D5649BEF5}
inline constexpr com::Guid DIID_VistrelX64{
    0x664EF1EE, 0xA23A, 0x4EC6, {0x9B, 0x26, 0x27, 0x9D, 0x56, 0x49, 0xBE, 0xF5}};
// {13DD2E9D-78D4-4D75-93F2-E042D72DE84A}
inline constexpr com::Guid DIID_VistrelX64Events{
    0x13DD2E9D, 0x78D4, 0x4D75, {0x93, 0xF2, 0xE0, 0x42, 0xD7, 0x2D, 0xE8, 0x4A}};
// Controls safe for initialising from persistent data, and for scripting.
inline constexpr com::Guid CATID_SafeForInitializing{
    0x7DD95802, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};
inline constexpr com::Guid CATID_SafeForScripting{
    0x7DD95801, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};

inline constexpr uint32_t kVistrelMiscStatus = 131473;  // 0x20191
inline constexpr uint32_t kPropVersion = 0x10000;       // 1.0

// Dispatch numbers of the control.
inline constexpr int dispidInitViewer = 1;
inline constexpr int dispidSkin = 2;  // the property the page exchanges
inline constexpr int dispidSetToolBar = 4;
inline constexpr int dispidSetSkin = 5;
inline constexpr int dispidOpenFile = kDispIdOpenFile;
// Event numbers.
inline constexpr int eventidOnFileOpen = 3;
inline constexpr int eventidOnFileProgress = 4;
inline constexpr int eventidOnInit = 6;

// Resources. 3113, the tool-box bitmap the registration would name, does not exist.
inline constexpr int IDS_VISTREL = 3111;
inline constexpr int IDS_VISTREL_TYPE = 3117;
inline constexpr int IDS_VISTREL_PPG_TYPE = 3118;
inline constexpr int IDR_DFV_TEMPLATE = 3128;
inline constexpr int IDS_VISTREL_PPG_CAPTION = 3199;
inline constexpr int IDD_PROPPAGE_VISTREL = 3200;
inline constexpr int IDC_DFV_HOST = 3201;
inline constexpr int IDD_DLG_ABOUT = 3210;  // in the control's own range: hosts use 100...
inline constexpr int IDC_ABOUT_VERSION = 3211;
inline constexpr int IDC_ALLOW_MARKUP = 3612;
inline constexpr int IDC_SKIN_COMBO = 3613;
inline constexpr int IDC_FORBIDDEN_CODES = 3614;

// Commands.
inline constexpr int ID_VIEW_FULLSCREEN = 33794;
inline constexpr int ID_APPLY_START_STATE = 33802;
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_APP_ABOUT = 57664;

// WM_CLIENT_COMMAND codes from the file extension.
inline constexpr int VCMD_INSERT_DWG = 102;
inline constexpr int VCMD_STD_ATLAS = 103;
inline constexpr int VCMD_OPEN_HTTPDWG = 104;

}  // namespace control
