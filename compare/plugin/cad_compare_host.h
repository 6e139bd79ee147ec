// The compare engine's host calls answered by the CAD host the plug-in is loaded into:
// the command line, the status-bar meter, the framework's message box, the editor's
// documents, highlight and the UI thread's message pump.
// Thread: the host's UI thread. The host must outlive this object.
#pragma once

#include "compare/engine/compare_host.h"

namespace platform::cad {
class Host;
}

class CCadCompareHost final : public CCompareHost {
 public:
  explicit CCadCompareHost(platform::cad::Host& host) : m_host(host) {}

  void Print(const std::string& text) override;
  void SetProgressMeter(const std::string& label, int minPos, int maxPos) override;
  void SetProgressMeterPos(int pos) override;
  void RestoreStatusBar() override;
  int MessageBox(const std::string& text, int flags) override;
  bool IsDrawingOpen(const std::string& path) override;
  void PumpPendingMessages() override;
  void Highlight(const platform::cad::Entity* entity) override;
  bool SendToOpenDrawing(const std::string& path, const std::string& command) override;

 private:
  platform::cad::Host& m_host;
};
