/*
 * Tracks a document's title, path and changed flag through new, open and save, without content of
 * its own. SaveModified hands a Yes to DoSave, which gets a missing name from the template's
 * dialog and leaves the writing to OnSaveDocument. A failed write keeps the changed flag set, so
 * the question is asked again next time.
 */
#include "control/frame/dfv_document.h"

#include "control/module/vistrel_app.h"
#include "platform/fs/whole_file.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/users/user.h"

namespace control {
namespace {

namespace ui = platform::ui;

// Names Windows takes for other things: a proposed file name ends before the first.
constexpr const char* kDubiousNameChars = " #%;/\\";

}  // namespace

bool CDFVDocument::OnNewDocument() {
  m_bModified = false;
  return true;
}

// Succeeds without looking at the path, since this class has nothing to load.
bool CDFVDocument::OnOpenDocument(const std::string&) {
  m_bModified = false;
  return true;
}

bool CDFVDocument::OnSaveDocument(const std::string& path) {
  if (!platform::fs::write_whole_file_atomically(path, "").ok()) {
    // OK is the box's only answer.
    (void)ShowControlMsgBox(ui::load_string(ui::AFX_IDP_FAILED_TO_SAVE_DOC),
                            ui::MB_OK | ui::MB_ICONWARNING);
    return false;
  }
  m_bModified = false;
  return true;
}

bool CDFVDocument::SaveModified() {
  if (!m_bModified)
    return true;
  const std::string name = m_strPathName.empty() ? m_strTitle : m_strPathName;
  // The framework's text names the document where it says %1.
  std::string question = ui::load_string(ui::AFX_IDP_ASK_TO_SAVE);
  if (const size_t at = question.find("%1"); at != std::string::npos)
    question.replace(at, 2, name);
  switch (ShowControlMsgBox(question, ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION)) {
    case ui::IDCANCEL:
      return false;
    case ui::IDYES:
      return DoSave(m_strPathName);
    // No lets the caller go on; the changed flag stays set until the caller opens or renews the
    // document.
    default:
      return true;
  }
}

bool CDFVDocument::DoSave(const std::string& path, bool replace) {
  std::string name = path;
  if (name.empty()) {
    name = m_strPathName;
    if (replace && name.empty()) {
      // "NubiraPlanoraX " is cut at the blank at index 14, and ".Dwg" makes it
      // "NubiraPlanoraX.Dwg". A title without such a character stays whole.
      name = m_strTitle.substr(0, m_strTitle.find_first_of(kDubiousNameChars));
      name += m_pTemplate->GetDocString(4);
    }
    if (!m_pTemplate->DoPromptFileName(name,
                                       replace ? ui::AFX_IDS_SAVEFILE : ui::AFX_IDS_SAVEFILECOPY,
                                       ui::OFN_HIDEREADONLY | ui::OFN_PATHMUSTEXIST, false))
      return false;
  }
  // Written first, so that a failed save leaves the former path in place.
  if (!OnSaveDocument(name))
    return false;
  if (replace)
    SetPathName(name);
  return true;
}

}  // namespace control
