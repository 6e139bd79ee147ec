// The end of the desktop session as Linux tells it: SIGTERM (and SIGINT from a
// terminal). The watcher's thread then does what Windows does at log-off: it posts
// WM_QUERYENDSESSION to the main window (which removes the CAD plug-in registrations, and
// makes the close ask nothing) and WM_CLOSE, so the client shuts its browser down and ends
// cleanly.
// Before there is a main window (the splash, its server probe, the options dialog it
// opens) it stops the HTTP requests in progress and posts WM_QUIT to the main thread:
// every modal loop ends as cancelled, the start-up ends as not confirmed and the engine
// started for the splash is shut down.
// A client that has not ended kSessionEndGraceMs after the signal is ended by the watcher,
// as the session's end ends a program that does not close: with exit code
// kSessionEndForcedExitCode and a line on standard error (Chromium dies with the client;
// what the client writes takes its name only when whole).
// Thread: made and destroyed on the main thread; its own thread only sends and posts.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "platform/process/signal_thread.h"
#include "platform/win/types.h"

class CAtelionApp;

// How long the client may take to end after SIGTERM or SIGINT.
inline constexpr std::chrono::milliseconds kSessionEndGraceMs{8000};
inline constexpr int kSessionEndForcedExitCode = 1;

class CSessionEndWatcher {
 public:
  // Installs the signal handlers; `app` must outlive the watcher.
  explicit CSessionEndWatcher(CAtelionApp& app);
  CSessionEndWatcher(const CSessionEndWatcher&) = delete;
  CSessionEndWatcher& operator=(const CSessionEndWatcher&) = delete;
  // Restores the default handlers and ends the thread.
  ~CSessionEndWatcher();

 private:
  void Run(platform::process::SignalThread& signals);

  CAtelionApp& m_app;
  platform::win::ThreadId m_mainThread = 0;
  std::atomic<bool> m_stopRequests{false};  // the HTTP requests' stop flag
  std::unique_ptr<platform::process::SignalThread> m_signals;
};
