/*
 * Keeps the process's list of transfer windows and posts the stop message to them. The list and
 * the stopping flag share one lock, so a dialog added around StopAll is told by StopAll if it came
 * first and by Add if it came later.
 */
#include "client/app/running_transfers.h"

#include <algorithm>

#include "platform/win/messages.h"

namespace win = platform::win;

namespace {

void TellToStop(win::Hwnd dialog) {
  // A dialog whose window went meanwhile has nothing left to stop.
  (void)win::post_message(dialog, kStopTransferMessage, 0, 0);
}

}  // namespace

void CRunningTransfers::Add(win::Hwnd dialog) {
  bool stopping = false;
  {
    platform::MutexLock lock(m_lock);
    if (std::find(m_dialogs.begin(), m_dialogs.end(), dialog) == m_dialogs.end())
      m_dialogs.push_back(dialog);
    stopping = m_bStopping;
  }
  if (stopping)
    TellToStop(dialog);
}

void CRunningTransfers::Remove(win::Hwnd dialog) {
  platform::MutexLock lock(m_lock);
  m_dialogs.erase(std::remove(m_dialogs.begin(), m_dialogs.end(), dialog), m_dialogs.end());
}

void CRunningTransfers::StopAll() {
  std::vector<win::Hwnd> dialogs;
  {
    platform::MutexLock lock(m_lock);
    m_bStopping = true;
    // Copied so that the posting runs without the lock, and Add or Remove on another thread need
    // not wait for it.
    dialogs = m_dialogs;
  }
  for (win::Hwnd dialog : dialogs)
    TellToStop(dialog);
}

void CRunningTransfers::Allow() {
  platform::MutexLock lock(m_lock);
  m_bStopping = false;
}

bool CRunningTransfers::Stopping() const {
  platform::MutexLock lock(m_lock);
  return m_bStopping;
}

CRunningTransfers& RunningTransfers() {
  static CRunningTransfers transfers;
  return transfers;
}
