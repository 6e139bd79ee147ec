/*
 * Runs the control's inner frame: it makes the view that fills the client area, applies the
 * control's skin and forwards client commands to the host window as records. The owning control is
 * read from theApp() while the frame is being made, and later supplies the skin, the host window,
 * full screen and the About box. A WM_CLIENT_COMMAND carries only a code and a ticket, and the
 * ticket fetches the texts from theApp().
 */
#include "control/frame/main_frame.h"

#include "common/handoff/codes.h"
#include "control/frame/work_operate.h"
#include "control/module/frame_owner.h"
#include "control/module/vistrel_app.h"
#include "control/module/vistrel_ids.h"
#include "platform/ui/paint/visual_manager.h"
#include "platform/ui/windows/wait_cursor.h"

namespace control {
namespace {

namespace ui = platform::ui;
namespace win = platform::win;

// 0 and any unknown number give white.
ui::Skin SkinOf(int skin) {
  switch (skin) {
    case 1:
      return ui::Skin::kLightGrey;
    case 2:
      return ui::Skin::kDarkGrey;
    default:
      return ui::Skin::kWhite;
  }
}

}  // namespace

// Tells the user in Chinese that the item named in the brackets could not be handed to the host,
// being too long or holding characters GBK lacks.
std::string UnsentRecordText(const std::string& what) {
  return "【" + what + "】无法交给宿主：路径或名称过长，或含有本机编码（GBK）不能表示的字符！";
}

CMainFrame::CMainFrame() = default;
// The view is a member, so it goes before the CDFVFrameWnd base is destroyed.
CMainFrame::~CMainFrame() = default;

bool CMainFrame::LoadFrameInParent(int resource, win::Uint style, const win::Rect& rect,
                                   win::Hwnd parent, win::Uint ex_style,
                                   IFrameTemplate* doc_template) {
  // The view belongs to the control that is current while the frame is made.
  m_pControl = theApp().current_control();
  if (!CDFVFrameWnd::LoadFrameInParent(resource, style, rect, parent, ex_style, doc_template))
    return false;
  // Made only now because it needs the frame's window as its parent and the client area for its
  // size.
  m_pView = std::make_unique<CAtelionView>(m_pControl);
  win::CreateParams params;
  params.class_name = "AfxFrameOrView";
  params.style = win::WS_CHILD | win::WS_VISIBLE;
  params.parent = hwnd();
  params.rect = client_rect();
  if (!m_pView->create(params, 0xE900 /* AFX_IDW_PANE_FIRST */).ok()) {
    m_pView.reset();
    return false;
  }
  return true;
}

// Runs on WM_CREATE, inside the base's LoadFrameInParent, so there is no view yet and the
// PlaceView in ApplySkin does nothing.
int CMainFrame::OnCreate() {
  m_bThemeInit = false;
  m_pControl = theApp().current_control();
  m_nSkin = m_pControl ? m_pControl->GetSkinNumber() : 0;
  ApplySkin(m_nSkin);
  return 0;
}

int CMainFrame::ApplySkin(int skin) {
  ui::visual_manager().set_skin(SkinOf(skin));
  // Layout and redraw of the frame with its children.
  PlaceView();
  invalidate();
  ui::visual_manager().redraw_all();
  return 1;
}

void CMainFrame::ApplyInitialSkin() {
  if (m_bThemeInit)
    return;
  ui::WaitCursor wait;
  // Asks the control again instead of using m_nSkin, so a skin changed since OnCreate takes
  // effect.
  ApplySkin(m_pControl ? m_pControl->GetSkinNumber() : 0);
  m_bThemeInit = true;
}

void CMainFrame::PlaceView() {
  if (m_pView && m_pView->hwnd() != win::kNoWindow)
    m_pView->move(client_rect());
}

void CMainFrame::OnClientCommand(int code, win::LParam ticket) {
  // Any other code, such as 105, ends here without a record or a box.
  if (code != VCMD_INSERT_DWG && code != VCMD_STD_ATLAS && code != VCMD_OPEN_HTTPDWG)
    return;
  const ClientCommandTexts texts = theApp().TakeClientCommandTexts(ticket);
  if (!m_pControl)
    return;
  const win::Hwnd host = m_pControl->GetHostWindow();
  if (host == win::kNoWindow)
    return;
  CWorkOperate sender(host, hwnd());
  // The record's answer is not used. A text that cannot travel sends nothing: the page
  // learns nothing of it, so the user is told here.
  bool sent = false;
  switch (code) {
    case VCMD_INSERT_DWG:
      sent = sender.InsertLibBlock(texts.path);
      break;
    case VCMD_STD_ATLAS:
      sent = sender.SendStdAtlas(texts.path, texts.name);
      break;
    case VCMD_OPEN_HTTPDWG:
      sent = sender.OpenDwgPath(texts.path);
      break;
  }
  if (sent)
    return;
  // For an atlas with path "05J1" and name "工程做法" the box shows the name; without a name it shows
  // the path.
  const bool named = code == VCMD_STD_ATLAS && !texts.name.empty();
  // The box only tells: OK is its only answer.
  (void)ShowControlError(UnsentRecordText(named ? texts.name : texts.path));
}

bool CMainFrame::on_command(int id) {
  switch (id) {
    case ID_VIEW_FULLSCREEN:
      ui::set_focus(hwnd());
      if (m_pControl)
        m_pControl->ToggleFullWindow();
      return true;
    case ID_APP_ABOUT:
      if (m_pControl)
        m_pControl->AboutBox();
      return true;
    default:
      return CDFVFrameWnd::on_command(id);
  }
}

win::LResult CMainFrame::window_proc(win::Uint message, win::WParam wparam, win::LParam lparam) {
  if (message == WM_CLIENT_COMMAND) {
    OnClientCommand(static_cast<int>(wparam), lparam);
    return 0;
  }
  // The base goes first, so that PlaceView works with the frame's new size. On WM_CREATE the
  // answer is OnCreate's, where 0 lets the creation continue.
  const win::LResult result = CDFVFrameWnd::window_proc(message, wparam, lparam);
  if (message == win::WM_CREATE)
    return OnCreate();
  if (message == win::WM_SIZE)
    PlaceView();
  return result;
}

}  // namespace control
