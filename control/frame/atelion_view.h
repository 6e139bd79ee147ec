// CAtelionView: the control's view, a child filling the frame's client area, which shows
// the page in a browser of the embedded engine. The first address starts the engine (or
// takes the module's running one, control_engine.h) and creates the browser over the
// view's client area; later addresses load into it, also one that comes while the browser
// is being made (the newest is loaded once it exists). Until the browser is there the view
// shows the address it was given; when the engine cannot start, why (Chromium's words),
// also as its window's text.
// Thread: the control's UI thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/windows/window.h"
#include "platform/web/browser.h"

namespace control {

class IFrameOwner;
class CWebClient;

class CAtelionView : public platform::ui::Window {
 public:
  explicit CAtelionView(IFrameOwner* control) : m_pControl(control) {}
  ~CAtelionView() override;

  void Navigate(const std::string& address);
  const std::string& GetAddress() const { return m_strAddress; }
  int NavigationCount() const { return m_nNavigations; }
  IFrameOwner* GetControl() const { return m_pControl; }
  // The view's browser client; null before the first browser creation.
  CWebClient* GetClient() const { return m_pClient; }
  // The browser once the engine reported it; null before.
  std::shared_ptr<platform::web::Browser> GetBrowser() const;

  bool on_erase_background(platform::ui::Canvas& canvas) override;
  void on_paint(platform::ui::Canvas& canvas) override;
  // With its browser, the view's picture is the page's screenshot.
  bool paint_covered(platform::ui::Canvas& canvas) override;

 protected:
  platform::win::LResult window_proc(platform::win::Uint message, platform::win::WParam wparam,
                                     platform::win::LParam lparam) override;

 private:
  void OnSize(int width, int height);

  IFrameOwner* m_pControl;
  platform::win::Hwnd m_hFrame = platform::win::kNoWindow;  // set at the first creation
  CWebClient* m_pClient = nullptr;                          // kept by the module's engine
  std::shared_ptr<platform::web::Browser> m_browser;
  std::string m_strAddress;
  std::string m_strShown;  // what the view shows until its browser is there
  int m_nNavigations = 0;
};

}  // namespace control
