// The numbers by which the rest of the client asks the main window (CMainFrame) for work:
// its commands (WM_COMMAND ids; some are also the ids of its status-bar panes) and the codes
// of WM_CLIENT_COMMAND (wParam), sent or posted with a page request (page_request.h). Every
// layer that sends one, and the main frame that carries it out, takes the number from here;
// the numbers cross threads and tests see them, so they never change.
#pragma once

#include "common/handoff/codes.h"
#include "platform/win/types.h"

// Commands (WM_COMMAND ids).
inline constexpr int ID_LOGOUT = 32876;
inline constexpr int ID_STATUS_PICTURE = 32877;
inline constexpr int ID_LOGIN_DONE = 32879;
inline constexpr int ID_OPTIONS = 32880;
inline constexpr int ID_SYNC_PENDING = 32881;
inline constexpr int ID_UPDATE_APP = 32882;
inline constexpr int ID_ONLINE_COUNT = 32883;
inline constexpr int ID_RESTORE = 32884;
inline constexpr int ID_USER_PANE = 32885;
inline constexpr int ID_OPEN_ONLINE = 32886;

// WM_CLIENT_COMMAND codes for the current document (CAtelionApp::m_strRequestUrl), carried
// out by RunDocumentRequest (client/exchange/document_opening.h).
inline constexpr int CLCMD_OPEN_PDF = 100;        // in the PDF reader
inline constexpr int CLCMD_OPEN_CURFILE = 101;    // in its program
inline constexpr int CLCMD_INSERT_CURFILE = 102;  // as a block of the drawing open in CAD
inline constexpr int CLCMD_REF_CURFILE = 103;     // as a reference of it
inline constexpr int CLCMD_VIEW_CURFILE = 104;    // read-only

// The other WM_CLIENT_COMMAND codes: secondary frames, the theme, the page's downloads.
inline constexpr int CLCMD_OPEN_DESIGN = 900;
inline constexpr int CLCMD_OPEN_IE = 901;
inline constexpr int CLCMD_SET_THEME = 902;
inline constexpr int CLCMD_IE_CLOSED = 903;
inline constexpr int CLCMD_OPEN_TAB = 905;
inline constexpr int CLCMD_OPEN_DWG_VIEWER = 906;
inline constexpr int CLCMD_OPEN_FILE_VIEWER = 907;
inline constexpr int CLCMD_FTP_DOWNLOAD = 908;
inline constexpr int CLCMD_IMPORT_ARC = 909;
inline constexpr int CLCMD_MARK_DWG_VIEWER = 911;

// CLCMD_OPEN_DESIGN's lParam for a title the page gave (stored in
// CAtelionApp::m_strRequestTitle); any other opens the window under its own title.
inline constexpr platform::win::LParam kDesignTitleFromRequest = 1;
