// The compare engine's host calls answered by the CAD host the plug-in is loaded into:
// the command line, the status-bar meter, the framework's message box, the editor's
// documents, highlight and the UI thread's message pump.
// Thread: the host's UI thread. The host must outlive this object.
#pragma once

#include "compare/engine/compare_host.h"

namespace platform::cad {
class Host;
}
class CSyncViewManager;

class CCadCompareHost final : public CCompareHost {
 public:
  // `views` and `zoomSkips` (the editor reactor's counter) must outlive this object.
  CCadCompareHost(platform::cad::Host& host, CSyncViewManager& views, int& zoomSkips)
      : m_host(host), m_views(views), m_zoomSkips(zoomSkips) {}

  void Print(const std::string& text) override;
  void SetProgressMeter(const std::string& label, int minPos, int maxPos) override;
  void SetProgressMeterPos(int pos) override;
  void RestoreStatusBar() override;
  int MessageBox(const std::string& text, int flags) override;
  bool IsDrawingOpen(const std::string& path) override;
  void PumpPendingMessages() override;
  void Highlight(const platform::cad::Entity* entity) override;
  bool SendToOpenDrawing(const std::string& path, const std::string& command) override;
  platform::cad::Database* FindOpenDrawingDatabase(const std::string& path) override;
  platform::cad::Database* WorkingDatabase() override;
  void EnableViewSync() override;
  void SkipZoomEnd() override;

 private:
  platform::cad::Host& m_host;
  CSyncViewManager& m_views;
  int& m_zoomSkips;
};
