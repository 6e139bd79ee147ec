#include "compare/plugin/sync_view_events.h"

#include "platform/win/messages.h"

namespace win = platform::win;

namespace {

// Only the exact name counts.
constexpr std::string_view kZoom = "ZOOM";

}  // namespace

void ArxDbgEditorReactor1::command_will_start(std::string_view name) {
  if (name == kZoom && m_zoomSkips == 0)
    m_views.OnZoomStarted();
}

void ArxDbgEditorReactor1::ZoomEnded(std::string_view name) {
  if (name != kZoom)
    return;
  if (m_zoomSkips == 0)
    m_views.OnZoomEnded();
  else if (m_zoomSkips > 0)
    --m_zoomSkips;
}

void SyncViewHookProc(CSyncViewManager& views, win::Msg& msg) {
  if (msg.hwnd == win::kNoWindow)
    return;
  if (msg.message != kWmLButtonUp && msg.message != kWmMButtonUp && msg.message != kWmMouseWheel)
    return;
  if (!views.IsSyncedView(msg.hwnd))
    return;
  if (msg.message == kWmMouseWheel)
    // The view is a window of this thread, alive as the message for it shows.
    (void)win::post_message(msg.hwnd, kWmLButtonUp, 0, 0);
  else
    views.PropagateView(msg.hwnd);
}
