/*
 * Hosts the browser control in a parent window and forwards calls to it. CreateAt has to succeed
 * before OpenFile can reach the control; until then OpenFile returns 0 and GetSafeHwnd gives no
 * window. The object owns the control and closes it when destroyed.
 */
#include "common/vistrelx/vistrel_x.h"

#include "common/vistrelx/vistrel_class.h"

namespace com = platform::com;

CVistrelX::~CVistrelX() {
  DestroyWindow();
}

bool CVistrelX::CreateAt(HWND parent, const platform::win::Rect& rect, int id) {
  com::ControlParams params;
  params.clsid = CLSID_VistrelX64;
  params.parent = parent;
  params.rect = rect;
  params.id = id;
  params.name = "CVistrelX";
  platform::Result<std::unique_ptr<com::HostedControl>> made = com::HostedControl::create(params);
  if (!made.ok())
    return false;
  // Set only after a successful creation, so a failed call leaves the member as it was.
  m_control = std::move(made).value();
  return true;
}

long CVistrelX::OpenFile(std::string_view address) {
  if (!m_control)
    return 0;
  const com::Variant args[] = {com::Variant::bstr(address)};
  platform::Result<com::Variant> answer =
      m_control->invoke(kDispIdOpenFile, com::kDispatchMethod, args);
  // An answer of another type is not converted; it gives 0, just as a failed call does.
  if (!answer.ok() || answer.value().type() != com::VarType::kI4)
    return 0;
  return answer.value().as_i4();
}

CVistrelX::HWND CVistrelX::GetSafeHwnd() const {
  return m_control ? m_control->window() : platform::win::kNoWindow;
}

// Closes the control before releasing it. A second call finds no control and does nothing, so the
// destructor may follow an explicit call.
void CVistrelX::DestroyWindow() {
  if (m_control)
    m_control->close();
  m_control.reset();
}
