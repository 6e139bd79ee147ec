#include "controltest/session_end.h"

#include <signal.h>
#include <unistd.h>

#include "platform/win/messages.h"
#include "platform/win/process_identity.h"

namespace controltest {
namespace {

namespace win = platform::win;
using platform::process::SignalThread;

// The program did not end in time. Only calls a signal handler could make: other threads
// may hold any lock.
[[noreturn]] void EndAtOnce() {
  constexpr char kText[] = "vistreltest: the program did not end in time after the session's end\n";
  // Nothing is left to tell of a write that fails.
  (void)!::write(STDERR_FILENO, kText, sizeof kText - 1);
  ::_exit(kEndForcedExitCode);
}

}  // namespace

SessionEndWatch::SessionEndWatch() {
  // The UI thread's queue exists from now on, so the quit can be posted to it at any time.
  m_uiThread = win::current_thread_id();
  win::Msg unused;
  (void)win::peek_message(&unused, win::PM_NOREMOVE);  // only makes the queue
  m_signals = std::make_unique<SignalThread>(std::initializer_list<int>{SIGTERM, SIGINT}, true,
                                             [this](SignalThread& signals) { Run(signals); });
}

void SessionEndWatch::Run(SignalThread& signals) {
  if (signals.next(-1) == SignalThread::kStopped)
    return;
  // Fails only when the UI thread has ended already, and then the program ends anyway.
  (void)win::post_thread_message(m_uiThread, win::WM_QUIT, 0, 0);
  // Further signals only repeat the request: the grace runs from the first.
  const auto deadline = std::chrono::steady_clock::now() + kEndGraceMs;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    const int got = left > 0 ? signals.next(static_cast<int>(left)) : SignalThread::kTimedOut;
    if (got == SignalThread::kTimedOut)
      EndAtOnce();
    if (got == SignalThread::kStopped)
      return;
  }
}

}  // namespace controltest
