// CVistrelX: the hosts' wrapper of the browser control (the palette of the CAD plug-in
// and the control test program link the same source). It makes the control by its class
// id as a visible child window and calls OpenFile through its dispatch interface.
// The host links the COM runtime (platform_com_runtime or the CAD host's library).
// Thread: the host's UI thread, inside an apartment.
#pragma once

#include <memory>
#include <string_view>

#include "platform/com/hosting.h"

class CVistrelX {
 public:
  using HWND = platform::win::Hwnd;

  CVistrelX() = default;
  ~CVistrelX();
  CVistrelX(const CVistrelX&) = delete;
  CVistrelX& operator=(const CVistrelX&) = delete;

  // WS_CHILD | WS_VISIBLE, window name "CVistrelX", at `rect` in the parent's client
  // coordinates; false when the control cannot be made (not registered, say).
  bool CreateAt(HWND parent, const platform::win::Rect& rect, int id);
  // OpenFile (dispatch id 8) with the address; 0 when no control was made.
  long OpenFile(std::string_view address);
  HWND GetSafeHwnd() const;
  // The hosted control (nullptr before CreateAt or after DestroyWindow).
  platform::com::HostedControl* control() const { return m_control.get(); }
  // Closes and releases the control.
  void DestroyWindow();

 private:
  std::unique_ptr<platform::com::HostedControl> m_control;
};
