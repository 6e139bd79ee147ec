// The reusable layer that puts a single-document window set into a child window: its
// frame base CDFVFrameWnd, a kit frame that is a child window with the new and open
// commands. It reaches the template that made it (CDFVDocTemplate, dfv_doc_template.h)
// through IFrameTemplate, so that the template may know its concrete frame.
// Thread: the control's UI thread.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/frames/frame.h"

namespace control {

class CAtelionDoc;

// What a frame asks of the document template that made it; the template outlives it.
class IFrameTemplate {
 public:
  // The one document, made with its frame and view when there are none; nullptr when it
  // cannot be made or opened.
  virtual CAtelionDoc* OpenDocumentFile(const std::optional<std::string>& path, bool visible) = 0;
  // The file dialog of the new, open and save commands; false when the person cancels.
  virtual bool DoPromptFileName(std::string& name, int title_id, unsigned flags, bool open) = 0;
  // Part `index` of the template's text: 0 window title, 1 document name, 2 new-file name,
  // 3 filter name, 4 filter extension.
  virtual std::string GetDocString(int index) const = 0;

 protected:
  virtual ~IFrameTemplate() = default;
};

class CDFVFrameWnd : public platform::ui::Frame {
 public:
  ~CDFVFrameWnd() override;
  // Makes the frame: title from the template's first text, the resource as help id.
  virtual bool LoadFrameInParent(int resource, platform::win::Uint style,
                                 const platform::win::Rect& rect, platform::win::Hwnd parent,
                                 platform::win::Uint ex_style, IFrameTemplate* doc_template);
  IFrameTemplate* GetTemplate() const { return m_pTemplate; }

 protected:
  bool on_command(int id) override;
  platform::win::LResult window_proc(platform::win::Uint message, platform::win::WParam wparam,
                                     platform::win::LParam lparam) override;
  IFrameTemplate* m_pTemplate = nullptr;
  int m_nHelpId = 0;
};

}  // namespace control
