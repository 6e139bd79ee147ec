// The transfer dialogs that run in this process (downloads and uploads, on the main thread
// or on the thread of a page's call), so that a client that closes stops them as their own
// Stop does before it ends the threads they run on. Each dialog adds its window when it
// starts and removes it when its window goes; it takes kStopTransferMessage as its Stop
// without the question: a download ends after the block it reads and keeps the old copy;
// an upload ends after the block it sends, leaving no part of its file on the server (a
// file already sent is registered first).
//
// Thread: any; each dialog handles its stop on its own thread, between blocks.
#pragma once

#include <vector>

#include "platform/mutex.h"
#include "platform/win/types.h"

// Posted to a transfer dialog: stop, and end the dialog.
inline constexpr platform::win::Uint kStopTransferMessage = 2241;

class CRunningTransfers {
 public:
  // A dialog's window while its transfer runs; one added while transfers stop is told at once.
  void Add(platform::win::Hwnd dialog);
  void Remove(platform::win::Hwnd dialog);
  // Tells every running transfer to stop, and every one that starts until Allow().
  void StopAll();
  // Transfers may run again: the client that stopped them has ended what ran them.
  void Allow();
  bool Stopping() const;

 private:
  mutable platform::Mutex m_lock;
  std::vector<platform::win::Hwnd> m_dialogs ATELION_GUARDED_BY(m_lock);
  bool m_bStopping ATELION_GUARDED_BY(m_lock) = false;
};

// The process's one list.
CRunningTransfers& RunningTransfers();
