/*
 * Wraps a hosted ActiveX control so that its owner can create it, call it by dispatch id and close
 * it. Create stores the control that the other methods work on; without one, Call and Put answer
 * an error and CallText an empty text, so callers need no check first.
 */
#include "client/mainframe/frames/control_proxy.h"

#include "platform/com/dispatch.h"
#include "platform/win/windows.h"

namespace com = platform::com;
namespace win = platform::win;

platform::Result<void> CControlProxy::Create(const std::string& strName, win::Hwnd parent,
                                             const win::Rect& rect, int nId, bool bVisible) {
  com::ControlParams params;
  params.clsid = m_clsid;
  params.parent = parent;
  params.rect = rect;
  params.id = nId;
  params.name = strName;
  ATELION_ASSIGN_OR_RETURN(m_control, com::HostedControl::create(params));
  if (!bVisible && m_control->window() != win::kNoWindow)
    win::show_window(m_control->window(), win::SW_HIDE);
  return platform::Success{};
}

win::Hwnd CControlProxy::GetSafeHwnd() const {
  return Exists() ? m_control->window() : win::kNoWindow;
}

void CControlProxy::DestroyWindow() {
  // The control is closed before its object is released. A repeated call finds a null pointer and
  // does nothing, so both a WM_DESTROY handler and a destructor may call this.
  if (m_control)
    m_control->close();
  m_control.reset();
}

platform::Result<int> CControlProxy::Call(com::DispId id, std::vector<com::Variant> args) {
  if (!m_control)
    return platform::Error{com::kEUnexpected, "the control was not made"};
  // A failed invoke returns its error here; only a successful answer is read as an integer.
  ATELION_ASSIGN_OR_RETURN(com::Variant answer, m_control->invoke(id, com::kDispatchMethod, args));
  return answer.as_i4();
}

platform::Result<void> CControlProxy::Put(com::DispId id, com::Variant value) {
  if (!m_control)
    return platform::Error{com::kEUnexpected, "the control was not made"};
  const com::Variant args[] = {std::move(value)};
  ATELION_RETURN_IF_ERROR(m_control->invoke(id, com::kDispatchPropertyPut, args));
  return platform::Success{};
}

std::string CControlProxy::CallText(com::DispId id) {
  if (!m_control)
    return "";
  auto answer = m_control->invoke(id, com::kDispatchMethod, {});
  // A failed call and an empty answer look the same to the caller.
  return answer.ok() ? answer.value().as_bstr() : "";
}
