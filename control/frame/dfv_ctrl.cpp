#include "control/frame/dfv_ctrl.h"

#include "control/frame/atelion_doc.h"
#include "control/frame/atelion_view.h"
#include "control/frame/dfv_doc_template.h"
#include "control/frame/main_frame.h"
#include "control/module/frame_owner.h"
#include "control/module/vistrel_ids.h"

namespace control {
namespace {

namespace ui = platform::ui;
namespace win = platform::win;

constexpr win::Uint kStaticBlackFrame = 0x50000007;  // visible child, SS_BLACKFRAME
constexpr int kEscape = 27;

}  // namespace

CDFVCtrl::CDFVCtrl() = default;

CDFVCtrl::~CDFVCtrl() {
  DestroyInner();
}

int CDFVCtrl::Create(IFrameOwner* control) {
  m_pOwner = control;
  win::CreateParams params;
  params.class_name = "Static";
  params.style = kStaticBlackFrame;
  params.parent = control->GetControlWindow();
  params.rect = {1, 1, 1, 1};
  if (!create(params, IDC_DFV_HOST).ok())
    return 1;
  m_pTemplate = std::make_unique<CDFVDocTemplate>(IDR_DFV_TEMPLATE, hwnd());
  m_pTemplate->m_rcFrame = rect();
  m_pTemplate->m_dwFrameStyle = 0x50000000;
  m_pTemplate->m_dwFrameExStyle = 0;
  // The stored address opens in a document without a path: an address is no file.
  CAtelionDoc* document = m_pTemplate->OpenDocumentFile(std::nullopt, true);
  if (document && !m_strAddress.empty()) {
    if (CAtelionView* view = m_pTemplate->GetFirstView())
      view->Navigate(m_strAddress);
  }
  if (CMainFrame* frame = m_pTemplate->GetFrame()) {
    frame->show(true);
    frame->invalidate();
  }
  return 1;
}

void CDFVCtrl::DestroyInner() {
  if (Exists())
    (void)destroy().ok();  // the window is this thread's: it goes
  m_pTemplate.reset();
}

void CDFVCtrl::PlaceFrame(int width, int height) {
  if (!m_pTemplate || !m_pTemplate->GetFrame())
    return;
  m_pTemplate->GetFrame()->move({-1, -1, width + 1, height + 1});
}

win::LResult CDFVCtrl::window_proc(win::Uint message, win::WParam wparam, win::LParam lparam) {
  const win::LResult result = ui::Window::window_proc(message, wparam, lparam);
  switch (message) {
    case win::WM_SIZE:
      PlaceFrame(static_cast<int>(lparam & 0xFFFF), static_cast<int>((lparam >> 16) & 0xFFFF));
      break;
    case win::WM_CHAR:
      if (wparam == kEscape && m_pOwner && m_pOwner->IsFullWindow())
        m_pOwner->ToggleFullWindow();
      break;
    case win::WM_DESTROY:
      // The frame and view windows go with this one; their objects go with the template,
      // after this message (the frame's own WM_DESTROY still reaches it).
      break;
    default:
      break;
  }
  return result;
}

}  // namespace control
