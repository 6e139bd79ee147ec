/*
 * Builds a document and frame inside a child window and keeps the frame fitted to it. Create makes
 * the host window first, because its handle becomes the frame's parent, then opens a document
 * without a path and hands the stored address to the view. Size changes of the host window are
 * passed on to the frame, while the frame's new and open commands go back to the template that
 * made it.
 */
#include "control/dfv_ctrl.h"

#include <sstream>

#include "control/atelion_doc.h"
#include "control/main_frame.h"
#include "control/vistrel_app.h"
#include "control/vistrel_ctrl.h"
#include "control/vistrel_ids.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/users/user.h"
#include "platform/ui/windows/wait_cursor.h"

namespace control {
namespace {

namespace ui = platform::ui;
namespace win = platform::win;

constexpr win::Uint kStaticBlackFrame = 0x50000007;  // visible child, SS_BLACKFRAME
constexpr int kEscape = 27;
constexpr int kMaxPathChars = 260;

// The framework's own box: the module's name as caption, with the warning icon a box of
// OK alone gets from it.
void ShowFrameworkBox(const std::string& text) {
  (void)ShowControlMsgBox(text, ui::MB_OK | ui::MB_ICONWARNING);  // OK is its only answer
}

}  // namespace

bool CDFVFrameWnd::LoadFrameInParent(int resource, win::Uint style, const win::Rect& rect,
                                     win::Hwnd parent, win::Uint, CDFVDocTemplate* doc_template) {
  // Set before the window is made, so that handlers running during creation already find the
  // template.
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

bool CDFVFrameWnd::on_command(int id) {
  if (!m_pTemplate)
    return false;
  if (id == ID_FILE_NEW) {
    m_pTemplate->OpenDocumentFile(std::nullopt, true);
    return true;
  }
  if (id == ID_FILE_OPEN) {
    std::string name;
    if (m_pTemplate->DoPromptFileName(name, ui::AFX_IDS_OPENFILE, ui::OFN_FILEMUSTEXIST, true))
      m_pTemplate->OpenDocumentFile(name, true);
    return true;
  }
  return ui::Frame::on_command(id);
}

CDFVDocTemplate::CDFVDocTemplate(int resource, win::Hwnd parent)
    : m_nResource(resource), m_hParent(parent) {}

CDFVDocTemplate::~CDFVDocTemplate() = default;

// Walks the lines up to the wanted one: index 1 of "A\nB" gives "B". An index past the last part
// gives an empty text, the same as an empty part.
std::string CDFVDocTemplate::GetDocString(int index) const {
  std::istringstream texts(ui::load_string(m_nResource));
  std::string part;
  for (int i = 0; std::getline(texts, part, '\n'); ++i) {
    if (i == index)
      return part;
  }
  return "";
}

CAtelionView* CDFVDocTemplate::GetFirstView() const {
  return m_pFrame ? m_pFrame->GetActiveView() : nullptr;
}

CMainFrame* CDFVDocTemplate::CreateFrameInParent(CAtelionDoc*) {
  auto frame = std::make_unique<CMainFrame>();
  if (!frame->LoadFrameInParent(m_nResource, m_dwFrameStyle, m_rcFrame, m_hParent, m_dwFrameExStyle,
                                this)) {
    ShowFrameworkBox("cannot load create the frame");
    return nullptr;
  }
  // The template takes the frame only once its window exists, so until then GetFrame and
  // GetFirstView answer null.
  m_pFrame = std::move(frame);
  return m_pFrame.get();
}

void CDFVDocTemplate::DestroyNewFrame() {
  m_pFrame.reset();
}

CAtelionDoc* CDFVDocTemplate::OpenDocumentFile(const std::optional<std::string>& path,
                                               bool visible) {
  // These two flags remember what this call made. When a path cannot be opened, just those objects
  // are undone, and a document or frame from an earlier call stays.
  const bool new_document = !m_pDocument;
  if (new_document)
    m_pDocument = std::make_unique<CAtelionDoc>();
  const bool new_frame = !m_pFrame;
  if (new_frame && !CreateFrameInParent(m_pDocument.get())) {
    ShowFrameworkBox(ui::load_string(ui::AFX_IDP_FAILED_TO_CREATE_DOC));
    if (new_document)
      m_pDocument.reset();
    return nullptr;
  }
  if (path) {
    ui::WaitCursor wait;
    if (!m_pDocument->OnOpenDocument(*path)) {
      if (new_frame)
        DestroyNewFrame();
      if (new_document)
        m_pDocument.reset();
      return nullptr;
    }
    m_pDocument->SetPathName(*path);
  } else {
    m_pDocument->SetTitle(GetDocString(1));
    if (!visible)
      m_pDocument->SetEmbedded(true);
    if (!m_pDocument->OnNewDocument()) {
      if (new_frame)
        DestroyNewFrame();
      return nullptr;
    }
  }
  if (visible)
    m_pFrame->show(true);
  return m_pDocument.get();
}

bool CDFVDocTemplate::DoPromptFileName(std::string& name, int title_id, unsigned flags, bool open) {
  ui::FileDialogRequest request;
  request.open = open;
  request.title = ui::load_string(title_id);
  request.flags = flags | ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT;
  const std::string extension = GetDocString(4);
  // The extension part carries its dot: ".dwg" gives the pattern "*.dwg" here and the default
  // extension "dwg" below. The test for empty is needed because substr(1) throws on an empty
  // string.
  request.filters = {{GetDocString(3), {"*" + extension}},
                     {ui::load_string(ui::AFX_IDS_ALLFILTER), {"*.*"}}};
  request.default_extension = extension.empty() ? "" : extension.substr(1);
  request.initial_name = name.substr(0, kMaxPathChars);
  std::optional<std::vector<std::string>> chosen = ui::current_user().file_dialog(request);
  if (!chosen || chosen->empty())
    return false;
  name = chosen->front();
  return true;
}

CDFVCtrl::CDFVCtrl() = default;

CDFVCtrl::~CDFVCtrl() {
  DestroyInner();
}

int CDFVCtrl::Create(CVistrelCtrl* control) {
  m_pOwner = control;
  win::CreateParams params;
  params.class_name = "Static";
  params.style = kStaticBlackFrame;
  params.parent = control->window();
  params.rect = {1, 1, 1, 1};
  // 1 is the answer here too; Exists() tells whether there is a window.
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
  // The window goes before the template, so the frame and view objects are still alive while their
  // windows are being destroyed.
  if (Exists())
    (void)destroy().ok();  // the window is this thread's: it goes
  m_pTemplate.reset();
}

void CDFVCtrl::PlaceFrame(int width, int height) {
  // A size message can arrive before the template or its frame exists.
  if (!m_pTemplate || !m_pTemplate->GetFrame())
    return;
  // The rectangle holds edges: 300 by 200 gives -1, -1, 301, 201, a frame of 302 by 202 whose
  // outermost pixels are clipped by the host window.
  m_pTemplate->GetFrame()->move({-1, -1, width + 1, height + 1});
}

win::LResult CDFVCtrl::window_proc(win::Uint message, win::WParam wparam, win::LParam lparam) {
  const win::LResult result = ui::Window::window_proc(message, wparam, lparam);
  switch (message) {
    case win::WM_SIZE:
      // The width is in the low 16 bits and the height in the next 16: 0x00C8012C is 300 by 200.
      PlaceFrame(static_cast<int>(lparam & 0xFFFF), static_cast<int>((lparam >> 16) & 0xFFFF));
      break;
    case win::WM_CHAR:
      // The mode is checked first because the call toggles: without the check, Esc in the normal
      // state would switch to full window.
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
