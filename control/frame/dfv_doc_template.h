// CDFVDocTemplate: the document template of the control's inner window set. It makes the
// frame as a child of the inner host window (CDFVCtrl) and holds the one document and the
// one frame, whose window holds the view; the inner window holds the template while its
// window lives.
// Thread: the control's UI thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "control/frame/dfv_frame_wnd.h"

namespace control {

class CAtelionDoc;
class CAtelionView;
class CMainFrame;

class CDFVDocTemplate final : public IFrameTemplate {
 public:
  CDFVDocTemplate(int resource, platform::win::Hwnd parent);
  ~CDFVDocTemplate() override;
  CDFVDocTemplate(const CDFVDocTemplate&) = delete;
  CDFVDocTemplate& operator=(const CDFVDocTemplate&) = delete;

  // The one document, made with its frame and view when there are none; nullptr when the
  // document or frame cannot be made or the path cannot be opened (the framework's
  // message is shown, and a frame just made is destroyed again).
  CAtelionDoc* OpenDocumentFile(const std::optional<std::string>& path, bool visible) override;
  CMainFrame* CreateFrameInParent(CAtelionDoc* document);
  bool DoPromptFileName(std::string& name, int title_id, unsigned flags, bool open) override;
  // Part `index` of the template's text ("Dwg\nNubiraPlanoraX \n...").
  std::string GetDocString(int index) const override;

  CMainFrame* GetFrame() const { return m_pFrame.get(); }
  CAtelionDoc* GetDocument() const { return m_pDocument.get(); }
  CAtelionView* GetFirstView() const;

  platform::win::Rect m_rcFrame;
  platform::win::Uint m_dwFrameStyle = 0x50000000;  // visible child
  platform::win::Uint m_dwFrameExStyle = 0;

 private:
  void DestroyNewFrame();
  int m_nResource;
  platform::win::Hwnd m_hParent;
  std::unique_ptr<CAtelionDoc> m_pDocument;
  std::unique_ptr<CMainFrame> m_pFrame;
};

}  // namespace control
