// CAtelionApp: the drawing-tools thumbnail hook, which reaches the main thread's control
// from any thread through the page-request door.
#include "client/app/atelion_app.h"
#include "client/app/page_request.h"

int CAtelionApp::GetDwgThumbnail(const std::string& strDwgPath, std::string& strBytes) {
  if (m_mainThread.on_owning_thread())
    return *m_dwgThumbnailSource ? (*m_dwgThumbnailSource)(strDwgPath, strBytes) : 0;
  int answer = 0;
  // The control refuses calls from another apartment: the call goes to the main thread,
  // as Windows marshals it, and this thread waits for it there. `answer` stays 0 when no
  // main window takes it.
  (void)RunOnMainThread(
      *this, [&](CAtelionApp& app) { answer = app.GetDwgThumbnail(strDwgPath, strBytes); });
  return answer;
}
