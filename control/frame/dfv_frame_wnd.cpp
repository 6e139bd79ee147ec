/*
 * Makes a frame as a child window and turns its new and open commands into calls on the template
 * that made it. It also gives up the application's main window handle when the frame holding it
 * goes, either at WM_DESTROY or in the destructor.
 */
#include "control/frame/dfv_frame_wnd.h"

#include "control/module/vistrel_app.h"
#include "control/module/vistrel_ids.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/users/user.h"

namespace control {

namespace ui = platform::ui;
namespace win = platform::win;

bool CDFVFrameWnd::LoadFrameInParent(int resource, win::Uint style, const win::Rect& rect,
                                     win::Hwnd parent, win::Uint, IFrameTemplate* doc_template) {
  // Both members are set before create_frame, because a window receives its first messages while
  // it is still being created.
  m_nHelpId = resource;
  m_pTemplate = doc_template;
  ui::FrameParams params;
  params.class_name = "AtelionCtrlFrame";
  params.title = doc_template ? doc_template->GetDocString(0) : "";
  params.style = style;
  params.rect = rect;
  params.parent = parent;
  return create_frame(params).ok();
}

namespace {

// A main window that goes leaves the module's thread without one.
void LeaveMainWindow(win::Hwnd frame) {
  if (frame != win::kNoWindow && theApp().m_hMainWnd == frame)
    theApp().m_hMainWnd = win::kNoWindow;
}

}  // namespace

CDFVFrameWnd::~CDFVFrameWnd() {
  // The window goes after this part of the object, and its last messages miss it.
  LeaveMainWindow(hwnd());
}

win::LResult CDFVFrameWnd::window_proc(win::Uint message, win::WParam wparam, win::LParam lparam) {
  // Done before the base handles the message, while hwnd() still names this window.
  if (message == win::WM_DESTROY)
    LeaveMainWindow(hwnd());
  return ui::Frame::window_proc(message, wparam, lparam);
}

bool CDFVFrameWnd::on_command(int id) {
  if (!m_pTemplate)
    return false;
  if (id == ID_FILE_NEW) {
    m_pTemplate->OpenDocumentFile(std::nullopt, true);
    return true;
  }
  if (id == ID_FILE_OPEN) {
    // Empty, so the dialog proposes no name. Cancelling opens nothing, but the command still
    // counts as handled.
    std::string name;
    if (m_pTemplate->DoPromptFileName(name, ui::AFX_IDS_OPENFILE, ui::OFN_FILEMUSTEXIST, true))
      m_pTemplate->OpenDocumentFile(name, true);
    return true;
  }
  return ui::Frame::on_command(id);
}

}  // namespace control
