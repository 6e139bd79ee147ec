// CProjectView: the design window's view. It hosts the makers' project-centre control over
// the whole view and their utility control hidden, hands both the session and the settings
// that "ClientUser.ini" (and "Vellox.ini" beside it) hold, and starts the project centre;
// a control that cannot be made, or a start that fails, ends the window's creation with a
// message. The values go once, at creation. The project centre's records (WM_COPYDATA)
// that name a file open it as the platform's documents open.
// Thread: the main (UI) thread, in its COM apartment.
#pragma once

#include "client/mainframe/frames/control_proxy.h"
#include "client/mainframe/frames/file_frame.h"

class CAtelionApp;

inline constexpr int IDC_PROJECT_CENTRE = 191;
inline constexpr int IDC_PROJECT_UTILITY = 1911;
inline constexpr const char* kProjectCentreFailedText = "创建数据中心控件失败！";
inline constexpr const char* kProjectUtilityFailedText = "创建辅助工具控件失败！";

class CProjectView : public CFrameView {
 public:
  // `app` must outlive the view.
  explicit CProjectView(CAtelionApp& app) : m_app(app) {}
  ~CProjectView() override;

  CControlProxy& ProjectCentre() { return m_wndPrjCenter; }

 protected:
  const char* ViewClassName() const override { return "AtelionProjectView"; }
  platform::win::LResult window_proc(platform::win::Uint message, platform::win::WParam wparam,
                                     platform::win::LParam lparam) override;

 private:
  int OnCreate();
  // The calls of the start: every value, each to the utility control too where it takes it.
  void PushSettings();
  void PlaceControl();
  // A command record from the project-centre control.
  void OnControlRecord(const platform::win::CopyDataStruct& data);

  CAtelionApp& m_app;
  CSalvorenCtrlProxy m_wndPrjCenter;
  CTrevalloCtrlProxy m_wndPrjCenterUtil;
};
