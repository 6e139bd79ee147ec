// CControlProxy: the wrapper window of an outside ActiveX control made by class id (no
// persistence, no licence key), called by dispatch id. CSalvorenCtrlProxy and
// CTrevalloCtrlProxy (the design window's project-centre and utility controls) and
// CPlanoraX (the drawing viewer) and CMorwick (the main window's drawing tools) are this wrapper
// with their class ids. Thread: the main (UI) thread, in its COM apartment.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/com/hosting.h"
#include "platform/outside_controls/outside_control_ids.h"

// The arguments the controls' calls take.
inline platform::com::Variant IntArg(int value) {
  return platform::com::Variant::i4(value);
}
inline platform::com::Variant TextArg(const std::string& text) {
  return platform::com::Variant::bstr(text);
}

class CControlProxy {
 public:
  explicit CControlProxy(const platform::com::Guid& clsid) : m_clsid(clsid) {}

  // The control as a child of `parent`, visible or hidden; an error when its class is not
  // registered in this process's view or it refuses to start.
  platform::Result<void> Create(const std::string& strName, platform::win::Hwnd parent,
                                const platform::win::Rect& rect, int nId, bool bVisible);
  bool Exists() const { return m_control && !m_control->closed(); }
  platform::win::Hwnd GetSafeHwnd() const;
  void DestroyWindow();

  // A method call; the answer's 32-bit integer, or the failure.
  platform::Result<int> Call(platform::com::DispId id, std::vector<platform::com::Variant> args);
  // A property put.
  platform::Result<void> Put(platform::com::DispId id, platform::com::Variant value);
  // A method call that answers a text ("" on failure).
  std::string CallText(platform::com::DispId id);

 private:
  platform::com::Guid m_clsid;
  std::unique_ptr<platform::com::HostedControl> m_control;
};

class CSalvorenCtrlProxy : public CControlProxy {
 public:
  CSalvorenCtrlProxy() : CControlProxy(platform::outside_controls::kProjectCentreClsid) {}
};

class CTrevalloCtrlProxy : public CControlProxy {
 public:
  CTrevalloCtrlProxy() : CControlProxy(platform::outside_controls::kProjectUtilityClsid) {}
};

// The main window's hidden drawing tools (thumbnails of drawings).
class CMorwick : public CControlProxy {
 public:
  CMorwick() : CControlProxy(platform::outside_controls::kDrawingToolsClsid) {}
};

class CPlanoraX : public CControlProxy {
 public:
  CPlanoraX() : CControlProxy(platform::outside_controls::kDrawingViewerClsid) {}
};
