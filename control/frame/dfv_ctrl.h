// CDFVCtrl: the inner host window that puts the control's single-document window set into
// a child window of the control. It makes its document template (dfv_doc_template.h),
// which makes the frame as a child of this window; the control's own document, frame and
// view (atelion_doc.h, main_frame.h, atelion_view.h) sit on that reusable layer.
//
// Ownership: the control holds CDFVCtrl; CDFVCtrl holds the template while its window
// lives; the template holds the one document and the one frame (whose window holds the
// view). Destroying the inner window destroys the frame and view windows and releases
// the template with them.
// Thread: the control's UI thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/windows/window.h"

namespace control {

class CDFVDocTemplate;
class IFrameOwner;

// The inner host window: a visible child static control of the control, id 3201.
class CDFVCtrl : public platform::ui::Window {
 public:
  CDFVCtrl();
  ~CDFVCtrl() override;

  // Makes the window, the template, the document, the frame and the view; the stored
  // address goes to the view. Answers 1.
  int Create(IFrameOwner* control);
  bool Exists() const { return hwnd() != platform::win::kNoWindow; }
  // Destroys the window (with frame and view) and releases the template.
  void DestroyInner();

  void SetAddress(std::string address) { m_strAddress = std::move(address); }
  const std::string& GetAddress() const { return m_strAddress; }
  void SetOwnerControl(IFrameOwner* control) { m_pOwner = control; }
  IFrameOwner* GetOwnerControl() const { return m_pOwner; }
  CDFVDocTemplate* GetTemplate() const { return m_pTemplate.get(); }
  // Places the frame at -1, -1 with the width and height + 2.
  void PlaceFrame(int width, int height);

 protected:
  platform::win::LResult window_proc(platform::win::Uint message, platform::win::WParam wparam,
                                     platform::win::LParam lparam) override;

 private:
  std::string m_strAddress;
  IFrameOwner* m_pOwner = nullptr;
  std::unique_ptr<CDFVDocTemplate> m_pTemplate;
};

}  // namespace control
