// CAtelionView: the control's view, a child filling the frame's client area. It keeps
// the address it was last given and shows it; the page itself comes with the view's
// browser.
// Thread: the control's UI thread.
#pragma once

#include <string>

#include "platform/ui/windows/window.h"

namespace control {

class CVistrelCtrl;

class CAtelionView : public platform::ui::Window {
 public:
  explicit CAtelionView(CVistrelCtrl* control) : m_pControl(control) {}

  void Navigate(const std::string& address);
  const std::string& GetAddress() const { return m_strAddress; }
  int NavigationCount() const { return m_nNavigations; }
  CVistrelCtrl* GetControl() const { return m_pControl; }

  bool on_erase_background(platform::ui::Canvas& canvas) override;
  void on_paint(platform::ui::Canvas& canvas) override;

 private:
  CVistrelCtrl* m_pControl;
  std::string m_strAddress;
  int m_nNavigations = 0;
};

}  // namespace control
