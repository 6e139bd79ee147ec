// WM_CLIENT_COMMAND codes (wParam) for the current document (CAtelionApp::m_strRequestUrl):
// the page's handlers and the downloads send or post them, the main frame carries them out
// through RunDocumentRequest (document_opening.h) and names them CLCMD_* (mainframe_ids.h).
#pragma once

inline constexpr int kDocumentCodeOpenPdf = 100;    // in the PDF reader
inline constexpr int kDocumentCodeOpen = 101;       // in its program
inline constexpr int kDocumentCodeInsert = 102;     // as a block of the drawing open in CAD
inline constexpr int kDocumentCodeReference = 103;  // as a reference of it
inline constexpr int kDocumentCodeView = 104;       // read-only
