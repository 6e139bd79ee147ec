// CDFVDocument: the document of the reusable window-set layer. It holds no content of its
// own; its save-as asks through the template that made it (IFrameTemplate), so that the
// file dialog is the template's, and the template asks it to save its changes before it
// is opened again.
// Thread: the control's UI thread.
#pragma once

#include <string>

#include "control/frame/dfv_frame_wnd.h"

namespace control {

class CDFVDocument {
 public:
  // `doc_template` made the document and outlives it.
  explicit CDFVDocument(IFrameTemplate* doc_template) : m_pTemplate(doc_template) {}
  virtual ~CDFVDocument() = default;
  CDFVDocument(const CDFVDocument&) = delete;
  CDFVDocument& operator=(const CDFVDocument&) = delete;

  // A new or opened document has no changes.
  virtual bool OnNewDocument();
  virtual bool OnOpenDocument(const std::string& path);
  // Writes what the document stores (nothing: an empty file); a file that cannot be
  // written is told with the framework's box, and the answer is false.
  virtual bool OnSaveDocument(const std::string& path);
  // With changes, asks whether to save them (Yes saves, No leaves them, Cancel refuses);
  // true when the caller may go on.
  virtual bool SaveModified();
  // Saves to `path`; with none, the name is asked through the template's file dialog
  // (title 61441, or 61444 for a copy, the path must exist), proposing the document's path
  // or else its title cut at the first of " #%;/\" with the template's filter extension.
  // `replace` makes the saved file the document's path. False when cancelled or failed.
  virtual bool DoSave(const std::string& path, bool replace = true);

  void SetTitle(std::string title) { m_strTitle = std::move(title); }
  const std::string& GetTitle() const { return m_strTitle; }
  void SetPathName(std::string path) { m_strPathName = std::move(path); }
  const std::string& GetPathName() const { return m_strPathName; }
  void SetEmbedded(bool embedded) { m_bEmbedded = embedded; }
  void SetModifiedFlag(bool modified) { m_bModified = modified; }
  bool IsModified() const { return m_bModified; }

 private:
  IFrameTemplate* m_pTemplate;
  std::string m_strTitle;
  std::string m_strPathName;
  bool m_bEmbedded = false;
  bool m_bModified = false;
};

}  // namespace control
