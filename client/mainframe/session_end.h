// The end of the desktop session as Linux tells it: SIGTERM (and SIGINT from a
// terminal). The watcher's thread then does what Windows does at log-off: it sends
// WM_QUERYENDSESSION to the main window (which removes the CAD plug-in registrations)
// and posts WM_CLOSE, so the client shuts its browser down and ends cleanly.
// Thread: made and destroyed on the main thread; its own thread only sends and posts.
#pragma once

#include <thread>

class CAtelionApp;

class CSessionEndWatcher {
 public:
  // Installs the signal handlers; `app` must outlive the watcher.
  explicit CSessionEndWatcher(CAtelionApp& app);
  CSessionEndWatcher(const CSessionEndWatcher&) = delete;
  CSessionEndWatcher& operator=(const CSessionEndWatcher&) = delete;
  // Restores the default handlers and ends the thread.
  ~CSessionEndWatcher();

 private:
  void Run();

  CAtelionApp& m_app;
  int m_pipe[2] = {-1, -1};  // the handler writes the signal's number; -1 byte: stop
  std::thread m_thread;
};
