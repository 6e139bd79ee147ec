// The main window's commands and WM_CLIENT_COMMAND codes that the page functions send or
// post (the main window's own table, client/mainframe/resources/mainframe_ids.h, checks that the
// numbers agree).
#pragma once

#include "common/handoff/codes.h"

namespace pageext {

// WM_COMMAND ids.
inline constexpr int kCommandLogout = 32876;
inline constexpr int kCommandLoginDone = 32879;
inline constexpr int kCommandOnlineCount = 32883;

// WM_CLIENT_COMMAND codes (wParam).
inline constexpr int kCodeOpenDesign = 900;
inline constexpr int kCodeOpenIE = 901;
inline constexpr int kCodeSetTheme = 902;
inline constexpr int kCodeOpenTab = 905;
inline constexpr int kCodeOpenDwgViewer = 906;
inline constexpr int kCodeOpenFileViewer = 907;
inline constexpr int kCodeFtpDownload = 908;
inline constexpr int kCodeImportArc = 909;
inline constexpr int kCodeMarkDwgViewer = 911;

// The param of kCodeOpenDesign's request (page_request.h): the design window takes the
// title the request stored (CAtelionApp::m_strRequestTitle) instead of its own.
inline constexpr long kOpenDesignRequestTitle = 1;

}  // namespace pageext
