/*
 * Works out rectangles and an address from its arguments alone. PageFrameRect chooses by show type
 * and hands the two centred cases to Centred, which keeps a size larger than the main window
 * instead of clipping it. PageFrameUrl either returns the address untouched or appends the session
 * key at its end.
 */
#include "client/mainframe/frames/file_frame_placement.h"

#include "client/mainframe/resources/mainframe_ids.h"
#include "platform/text/case.h"
#include "platform/web/origin.h"

namespace win = platform::win;

namespace {

// `width` by `height` centred on `outer`; offsets truncated toward zero.
win::Rect Centred(int width, int height, const win::Rect& outer) {
  const int left = outer.left + (outer.width() - width) / 2;
  const int top = outer.top + (outer.height() - height) / 2;
  return {left, top, left + width, top + height};
}

}  // namespace

win::Rect PageFrameRect(int nShowType, int nWidth, int nHeight, const win::Rect& mainWindow) {
  switch (nShowType) {
    case 1:
      return Centred(
          static_cast<int>(mainWindow.width() * (mainframe::kPageFrameSharePercent / 100.0)),
          static_cast<int>(mainWindow.height() * (mainframe::kPageFrameSharePercent / 100.0)),
          mainWindow);
    case 2:
      return Centred(nWidth, nHeight, mainWindow);
    default:
      return mainWindow;
  }
}

win::Rect ToolFrameRect(const win::Rect& mainWindow) {
  win::Rect rect = mainWindow;
  rect.top += mainframe::kToolFrameTopGapPx;
  return rect;
}

std::string PageFrameUrl(const std::string& strUrl, const std::string& strHomeUrl,
                         const std::string& strSessionKey) {
  // The address needs a "?" already because the key is appended with "&". The search for
  // "sessionkey" covers the whole lowered address, not the query alone.
  if (platform::text::to_lower(strUrl).find("sessionkey") != std::string::npos ||
      strUrl.find('?') == std::string::npos || !platform::web::same_origin(strUrl, strHomeUrl))
    return strUrl;
  return strUrl + "&SessionKey=" + strSessionKey;
}
