/*
 * Opens the control's single document inside a child window: the first open makes the document,
 * then its frame with the view, and later opens reuse them. OpenDocumentFile notes which of the
 * two it had to make, so that a failed open leaves in place what an earlier call built. Document
 * and frame call back into the template for texts and file names, so it has to outlive both, and
 * it does by owning them.
 */
#include "control/frame/dfv_doc_template.h"

#include <sstream>

#include "control/frame/atelion_doc.h"
#include "control/frame/main_frame.h"
#include "control/module/vistrel_app.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/users/user.h"
#include "platform/ui/windows/wait_cursor.h"

namespace control {
namespace {

namespace ui = platform::ui;
namespace win = platform::win;

constexpr int kMaxPathChars = 260;

// The framework's own box: the module's name as caption, with the warning icon a box of
// OK alone gets from it.
void ShowFrameworkBox(const std::string& text) {
  (void)ShowControlMsgBox(text, ui::MB_OK | ui::MB_ICONWARNING);  // OK is its only answer
}

}  // namespace

CDFVDocTemplate::CDFVDocTemplate(int resource, win::Hwnd parent)
    : m_nResource(resource), m_hParent(parent) {}

// Defaulted here because the header only declares CAtelionDoc and CMainFrame, and unique_ptr needs
// them complete to delete them. Members go in reverse order of declaration, the frame before the
// document.
CDFVDocTemplate::~CDFVDocTemplate() = default;

// Parts are counted from 0 between line feeds: in "Dwg\nNubiraPlanoraX \n..." index 0 gives "Dwg"
// and index 1 "NubiraPlanoraX " with its blank. An index outside the text gives an empty string.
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
  // Kept only after loading succeeded; on the failure return above the local pointer destroys the
  // half-made frame.
  m_pFrame = std::move(frame);
  return m_pFrame.get();
}

void CDFVDocTemplate::DestroyNewFrame() {
  m_pFrame.reset();
}

CAtelionDoc* CDFVDocTemplate::OpenDocumentFile(const std::optional<std::string>& path,
                                               bool visible) {
  // The one document is opened again only once its changes are saved or given up.
  if (m_pDocument && !m_pDocument->SaveModified())
    return nullptr;
  const bool new_document = !m_pDocument;
  if (new_document)
    m_pDocument = std::make_unique<CAtelionDoc>(this);
  const bool new_frame = !m_pFrame;
  // A failure shows two boxes, first the one from CreateFrameInParent and then the one below.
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
  // The first frame of the module's thread becomes its main window.
  if (new_frame && theApp().m_hMainWnd == win::kNoWindow)
    theApp().m_hMainWnd = m_pFrame->hwnd();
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
  request.filters = {{GetDocString(3), {"*" + extension}},
                     {ui::load_string(ui::AFX_IDS_ALLFILTER), {"*.*"}}};
  // ".Dwg" becomes "Dwg". The empty case is kept apart because substr(1) throws on an empty
  // string.
  request.default_extension = extension.empty() ? "" : extension.substr(1);
  request.initial_name = name.substr(0, kMaxPathChars);
  std::optional<std::vector<std::string>> chosen = ui::current_user().file_dialog(request);
  // Cancelling leaves the caller's name as it was.
  if (!chosen || chosen->empty())
    return false;
  name = chosen->front();
  return true;
}

}  // namespace control
