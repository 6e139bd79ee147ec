// The reusable layer that puts a single-document window set into a child window: the
// inner host window CDFVCtrl, its document template CDFVDocTemplate (which makes the
// frame as a child of that window), and the frame base CDFVFrameWnd. The control's own
// document, frame and view (atelion_doc.h, main_frame.h, atelion_view.h) sit on it.
//
// Ownership: the control holds CDFVCtrl; CDFVCtrl holds the template while its window
// lives; the template holds the one document and the one frame (whose window holds the
// view). Destroying the inner window destroys the frame and view windows and releases
// the template with them.
// Thread: the control's UI thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/frames/frame.h"

namespace control {

class CVistrelCtrl;
class CAtelionDoc;
class CAtelionView;
class CMainFrame;
class CDFVDocTemplate;

// The frame base: a kit frame that is a child window, with the new and open commands.
class CDFVFrameWnd : public platform::ui::Frame {
 public:
  // Makes the frame: title from the template's first text, the resource as help id.
  virtual bool LoadFrameInParent(int resource, platform::win::Uint style,
                                 const platform::win::Rect& rect, platform::win::Hwnd parent,
                                 platform::win::Uint ex_style, CDFVDocTemplate* doc_template);
  CDFVDocTemplate* GetTemplate() const { return m_pTemplate; }

 protected:
  bool on_command(int id) override;
  CDFVDocTemplate* m_pTemplate = nullptr;
  int m_nHelpId = 0;
};

class CDFVDocTemplate {
 public:
  CDFVDocTemplate(int resource, platform::win::Hwnd parent);
  ~CDFVDocTemplate();
  CDFVDocTemplate(const CDFVDocTemplate&) = delete;
  CDFVDocTemplate& operator=(const CDFVDocTemplate&) = delete;

  // The one document, made with its frame and view when there are none; nullptr when the
  // document or frame cannot be made or the path cannot be opened (the framework's
  // message is shown, and a frame just made is destroyed again).
  CAtelionDoc* OpenDocumentFile(const std::optional<std::string>& path, bool visible);
  CMainFrame* CreateFrameInParent(CAtelionDoc* document);
  // The file dialog of the new, open and save commands; false when the person cancels.
  bool DoPromptFileName(std::string& name, int title_id, unsigned flags, bool open);
  // Part `index` of the template's text ("Dwg\nNubiraPlanoraX \n..."): 0 window title,
  // 1 document name, 2 new-file name, 3 filter name, 4 filter extension.
  std::string GetDocString(int index) const;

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

// The inner host window: a visible child static control of the control, id 3201.
class CDFVCtrl : public platform::ui::Window {
 public:
  CDFVCtrl();
  ~CDFVCtrl() override;

  // Makes the window, the template, the document, the frame and the view; the stored
  // address goes to the view. Answers 1.
  int Create(CVistrelCtrl* control);
  bool Exists() const { return hwnd() != platform::win::kNoWindow; }
  // Destroys the window (with frame and view) and releases the template.
  void DestroyInner();

  void SetAddress(std::string address) { m_strAddress = std::move(address); }
  const std::string& GetAddress() const { return m_strAddress; }
  void SetOwnerControl(CVistrelCtrl* control) { m_pOwner = control; }
  CVistrelCtrl* GetOwnerControl() const { return m_pOwner; }
  CDFVDocTemplate* GetTemplate() const { return m_pTemplate.get(); }
  // Places the frame at -1, -1 with the width and height + 2.
  void PlaceFrame(int width, int height);

 protected:
  platform::win::LResult window_proc(platform::win::Uint message, platform::win::WParam wparam,
                                     platform::win::LParam lparam) override;

 private:
  std::string m_strAddress;
  CVistrelCtrl* m_pOwner = nullptr;
  std::unique_ptr<CDFVDocTemplate> m_pTemplate;
};

}  // namespace control
