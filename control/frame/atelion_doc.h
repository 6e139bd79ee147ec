// CAtelionDoc: the control's document. It loads and stores nothing; a path it is opened
// with must name a file that can be read.
// Thread: the control's UI thread.
#pragma once

#include <string>

namespace control {

class CAtelionDoc {
 public:
  bool OnNewDocument() { return true; }
  bool OnOpenDocument(const std::string& path);
  void SetTitle(std::string title) { m_strTitle = std::move(title); }
  const std::string& GetTitle() const { return m_strTitle; }
  void SetPathName(std::string path) { m_strPathName = std::move(path); }
  const std::string& GetPathName() const { return m_strPathName; }
  void SetEmbedded(bool embedded) { m_bEmbedded = embedded; }

 private:
  std::string m_strTitle;
  std::string m_strPathName;
  bool m_bEmbedded = false;
};

}  // namespace control
