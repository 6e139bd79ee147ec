// More numbers of the UI kit stand-in (Windows values) for controls that paint and edit
// themselves: dialog-code answers, fonts, control colours, system characters, scroll-bar
// requests, the drop-down of a combo box and the styles their editors are made with.
#pragma once

#include "platform/ui/paint/ui_types.h"

namespace platform::ui {

// WM_GETDLGCODE: which keys a control keeps for itself inside a dialog.
inline constexpr Uint WM_GETDLGCODE = 0x0087;
inline constexpr LResult DLGC_WANTARROWS = 0x0001;
inline constexpr LResult DLGC_WANTTAB = 0x0002;
inline constexpr LResult DLGC_WANTALLKEYS = 0x0004;
inline constexpr LResult DLGC_HASSETSEL = 0x0008;
inline constexpr LResult DLGC_WANTCHARS = 0x0080;

// WM_GETFONT answers a pointer to the window's Font (in this process), or 0.
inline constexpr Uint WM_SETFONT = 0x0030;
inline constexpr Uint WM_GETFONT = 0x0031;
// An Alt combination typed as a character.
inline constexpr Uint WM_SYSCHAR = 0x0106;
inline constexpr Uint WM_CTLCOLOREDIT = 0x0133;

inline constexpr Uint CB_SHOWDROPDOWN = 0x014F;
inline constexpr Uint CB_GETDROPPEDSTATE = 0x0157;

// WM_VSCROLL requests.
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_ENDSCROLL = 8;

inline constexpr int VK_EXECUTE = 0x2B;
inline constexpr int MCN_SELECT = -746;

inline constexpr Uint WS_HSCROLL = 0x00100000;
inline constexpr Uint WS_CLIPCHILDREN = 0x02000000;
inline constexpr Uint WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr Uint ES_AUTOVSCROLL = 0x0040;
inline constexpr Uint ES_WANTRETURN = 0x1000;
inline constexpr Uint DTS_RIGHTALIGN = 0x0020;
inline constexpr Uint DTS_TIMEFORMAT = 0x0009;

}  // namespace platform::ui
