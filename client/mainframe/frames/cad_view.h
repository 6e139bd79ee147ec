// CCADView: a drawing viewer's view (view or mark-up mode). It hosts the makers' viewer
// control over the view and, 200 ms after it is set up, hands it the requested file: its
// local copy when that is current, else the address for the control to fetch.
// Thread: the main (UI) thread, in its COM apartment.
#pragma once

#include <string>

#include "client/mainframe/frames/control_proxy.h"
#include "client/mainframe/frames/file_frame.h"

class CAtelionApp;

inline constexpr int IDC_PLANORAX = 193;
inline constexpr platform::win::Uint IDT_OPEN_DRAWING = 1001;
inline constexpr platform::win::Uint kOpenDrawingDelayMs = 200;
inline constexpr const char* kViewerFailedText =
    "创建图纸浏览控件失败！\n\n注意：请手工注册安装目录的Planora\\PlanoraX.ocx！";

// Whether the local copy may be shown instead of the server's file: it exists and the
// server's time is not later than its last write (both "%Y-%m-%d %H:%M:%S" texts).
bool IsViewerCopyCurrent(const std::string& strLocalFile, const std::string& strModifyTime);

class CCADView : public CFrameView {
 public:
  // `app` must outlive the view.
  explicit CCADView(CAtelionApp& app) : m_app(app) {}
  ~CCADView() override;

  void OnInitialUpdate() override;
  CControlProxy& Viewer() { return m_wndViewer; }
  const std::string& GetUrl() const { return m_strUrl; }

 protected:
  const char* ViewClassName() const override { return "AtelionCadView"; }
  platform::win::LResult window_proc(platform::win::Uint message, platform::win::WParam wparam,
                                     platform::win::LParam lparam) override;

 private:
  // The timer's one tick: the file to the control.
  void OpenDrawing();
  void PlaceControl();

  CAtelionApp& m_app;
  CPlanoraX m_wndViewer;
  std::string m_strUrl;
};
