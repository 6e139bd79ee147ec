// Where a secondary frame goes and what address a page window opens: pure rules, kept
// apart from the windows so that tests read them as tables.
// Thread: any.
#pragma once

#include <string>

#include "platform/win/types.h"

// A page window by the request's show type, from the main window's screen rectangle:
// 1: 92 % of it (each side truncated), centred; 2: the requested size, centred (a size
// larger than the main window reaches past it on both sides); others: the main window.
platform::win::Rect PageFrameRect(int nShowType, int nWidth, int nHeight,
                                  const platform::win::Rect& mainWindow);

// The design and viewer windows: the main window less its top 40 pixels.
platform::win::Rect ToolFrameRect(const platform::win::Rect& mainWindow);

// The address a page window opens: "&SessionKey=" and the key are added only for an
// address with a query of the platform's own origin (strHomeUrl's scheme, host and port)
// that names no session key yet (in any letter case). The key goes to no other site.
std::string PageFrameUrl(const std::string& strUrl, const std::string& strHomeUrl,
                         const std::string& strSessionKey);
