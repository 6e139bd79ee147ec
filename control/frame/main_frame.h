// CMainFrame: the control's inner frame. It themes the window set with the kit's 2013
// visual manager (skins 0 white, 1 light grey, 2 dark grey), offers full screen and the
// About box, and turns the file extension's WM_CLIENT_COMMAND posts into command
// records for the control's host window.
// Thread: the control's UI thread.
#pragma once

#include <memory>

#include "control/frame/atelion_view.h"
#include "control/frame/dfv_frame_wnd.h"

namespace control {

class IFrameOwner;

// The box text when a record cannot be built from the page's texts.
std::string UnsentRecordText(const std::string& what);

class CMainFrame : public CDFVFrameWnd {
 public:
  CMainFrame();
  ~CMainFrame() override;

  bool LoadFrameInParent(int resource, platform::win::Uint style, const platform::win::Rect& rect,
                         platform::win::Hwnd parent, platform::win::Uint ex_style,
                         IFrameTemplate* doc_template) override;
  // Answers 1.
  int ApplySkin(int skin);
  // Once per frame.
  void ApplyInitialSkin();
  void OnClientCommand(int code, platform::win::LParam ticket);
  CAtelionView* GetActiveView() const { return m_pView.get(); }
  IFrameOwner* GetControl() const { return m_pControl; }
  bool ThemeInitialised() const { return m_bThemeInit; }

 protected:
  bool on_command(int id) override;
  platform::win::LResult window_proc(platform::win::Uint message, platform::win::WParam wparam,
                                     platform::win::LParam lparam) override;

 private:
  int OnCreate();
  void PlaceView();

  int m_nSkin = 0;
  bool m_bThemeInit = false;
  IFrameOwner* m_pControl = nullptr;
  std::unique_ptr<CAtelionView> m_pView;
};

}  // namespace control
