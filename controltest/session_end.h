// VistrelTest at the end of the desktop session as Linux tells it (SIGTERM, and SIGINT
// from a terminal): the watch's thread posts WM_QUIT to the program's UI thread, whose
// dialog then ends as cancelled and takes its control and browser with it, so that the
// program ends with 0 and leaves no browser folder behind, as the client does. A program
// that has not ended kEndGraceMs after the signal is ended at once, with
// kEndForcedExitCode and a line on standard error.
// Thread: made and destroyed on the UI thread; its own thread only posts.
#pragma once

#include <chrono>
#include <memory>

#include "platform/process/signal_thread.h"
#include "platform/win/types.h"

namespace controltest {

inline constexpr std::chrono::milliseconds kEndGraceMs{8000};
inline constexpr int kEndForcedExitCode = 1;

class SessionEndWatch {
 public:
  SessionEndWatch();
  SessionEndWatch(const SessionEndWatch&) = delete;
  SessionEndWatch& operator=(const SessionEndWatch&) = delete;
  // Restores the default actions and ends the thread.
  ~SessionEndWatch() = default;

 private:
  void Run(platform::process::SignalThread& signals);

  platform::win::ThreadId m_uiThread = 0;
  std::unique_ptr<platform::process::SignalThread> m_signals;
};

}  // namespace controltest
