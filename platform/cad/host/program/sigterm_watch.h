// SIGTERM ends cadhost in every state, as the end of a session ends AutoCAD: the signal's
// handler only wakes a thread of this watch, which posts WM_QUIT to the host's UI thread.
// Every modal loop (a message box, a dialog, the About box) then ends as cancelled, the
// input sources answer that nothing more comes, and the host shuts down as after QUIT,
// without asking about changes. A host still running kSigtermGraceMs later (a loop that
// pumps no messages) is ended by the signal's default action.
// Thread: made and destroyed on the host's UI thread; its own thread only posts.
#pragma once

#include <thread>

#include "platform/win/types.h"

namespace platform::cad {

// How long the clean end after SIGTERM may take before the process is ended outright.
inline constexpr int kSigtermGraceMs = 10000;

class SigtermWatch {
 public:
  SigtermWatch();
  SigtermWatch(const SigtermWatch&) = delete;
  SigtermWatch& operator=(const SigtermWatch&) = delete;
  // Restores the default action and ends the thread.
  ~SigtermWatch();

  // True once SIGTERM came (any thread may ask).
  static bool requested();

 private:
  void run();

  win::ThreadId ui_thread_ = 0;
  int pipe_[2] = {-1, -1};  // the handler writes a byte; the destructor writes kStop
  std::thread thread_;
};

}  // namespace platform::cad
