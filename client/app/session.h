// CSession: the values that change while pages run: the login's (written when the page
// logs in and when the user logs out), the options' (written by the options dialog) and the
// work folder that follows both. Texts are UTF-8; folders are native paths.
//
// Thread: one writer, the main thread, checked: the page's login hands its values to the
// main thread through the page-request door (page_request.h). Every reader, on any thread
// (the main thread, the browser's renderer thread, the engine's UI thread in the pop-up and
// download handlers, a dialog's worker), takes a copy under the lock, so that none sees
// half a login.
#pragma once

#include <string>

#include "platform/mutex.h"
#include "platform/thread_check.h"

struct SessionValues {
  // The login.
  std::string m_strUserId = "1";
  std::string m_strLoginName;
  std::string m_strLoginPass;  // secret: never logged, stored only protected
  std::string m_strUserName;
  std::string m_strUserCode;
  std::string m_strSessionKey;
  int m_bSavePass = 0;
  int m_nStdDocVersion = 0;
  // What the server offered at the login.
  std::string m_strUpdateRemark;
  std::string m_strServerAppVersion;
  std::string m_strInstallerUrl;
  std::string m_strInstallerUrlX64;
  std::string m_strAcorelUrl;
  // The options.
  std::string m_strWorkPath;
  std::string m_strHomeUrl;
  int m_bUrlUseSSL = 0;
  std::string m_strCurCADPath;
  std::string m_strCurRevitPath;
  int m_nCurCADIndex = 0;
  int m_bModifyNotifyPopup = 1;
  // The work path joined with the login name (CAtelionApp::UpdateWorkFolder).
  std::string m_strWorkFolder;
};

class CSession {
 public:
  // `writer` must outlive the session.
  explicit CSession(const platform::ThreadChecker& writer) : m_writer(writer) {}
  CSession(const CSession&) = delete;
  CSession& operator=(const CSession&) = delete;

  // A copy of the values. Any thread.
  SessionValues Get() const ATELION_EXCLUDES(m_lock) {
    platform::MutexLock lock(m_lock);
    return m_values;
  }
  // Runs `change` on the values under the lock. The writer's thread alone; `change` must not
  // read the session again (the lock is held).
  template <class Change>
  void Update(Change&& change) ATELION_EXCLUDES(m_lock) {
    ATELION_CHECK_THREAD(m_writer);
    platform::MutexLock lock(m_lock);
    change(m_values);
  }

 private:
  const platform::ThreadChecker& m_writer;
  mutable platform::Mutex m_lock;
  SessionValues m_values ATELION_GUARDED_BY(m_lock);
};
