// CAtelionDoc: the client's single document. It holds nothing of its own; it gives the
// main window its title and decides whether the client may close while changed files
// wait for synchronisation.
// Thread: the main (UI) thread.
#pragma once

#include <functional>
#include <string>

#include "platform/win/types.h"

class CAtelionApp;

class CAtelionDoc {
 public:
  // `app` must outlive the document.
  explicit CAtelionDoc(CAtelionApp& app);

  // A new document: the title CAtelionApp::m_strAppTitle.
  bool OnNewDocument();
  // Asked before the main window closes. With modified files whose change was reported
  // it asks whether to synchronise now: Yes starts the pending-sync command and keeps
  // the client open, Cancel keeps it open, No saves the modified files' archive and lets
  // it close. Every close that goes on empties the list and stops the folder watch. At
  // the end of the session (`bAsk` false) nobody is asked: the close goes on as after No.
  bool CanCloseFrame(platform::win::Hwnd hFrame, bool bAsk = true);

  const std::string& GetTitle() const { return m_strTitle; }
  // The main window's caption follows the title (the frame sets the hook).
  void SetTitle(const std::string& strTitle);
  void SetTitleChanged(std::function<void()> onChange) { m_onTitleChange = std::move(onChange); }

 private:
  CAtelionApp& m_app;
  std::string m_strTitle;
  std::function<void()> m_onTitleChange;
};
