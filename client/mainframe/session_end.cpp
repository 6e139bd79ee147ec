#include "client/mainframe/session_end.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "client/app/atelion_app.h"
#include "platform/net/session.h"
#include "platform/win/messages.h"
#include "platform/win/process_identity.h"

namespace win = platform::win;

namespace {

using platform::process::SignalThread;

// The client did not end in time: it is ended as the session ends a program that does not
// close. Only calls a signal handler could make: other threads may hold any lock.
[[noreturn]] void EndAtOnce() {
  constexpr char kText[] = "nimbrel: the client did not end in time after the session's end\n";
  // Nothing is left to tell of a write that fails.
  (void)!::write(STDERR_FILENO, kText, sizeof kText - 1);
  ::_exit(kSessionEndForcedExitCode);
}

}  // namespace

CSessionEndWatcher::CSessionEndWatcher(CAtelionApp& app) : m_app(app) {
  // The main thread's queue exists from now on, so a quit can be posted to it at any time.
  m_mainThread = win::current_thread_id();
  win::Msg unused;
  (void)win::peek_message(&unused, win::PM_NOREMOVE);  // only makes the queue
  platform::net::SessionOptions options = platform::net::default_session_options();
  options.stop = &m_stopRequests;
  platform::net::set_default_session_options(options);
  m_signals = std::make_unique<SignalThread>(std::initializer_list<int>{SIGTERM, SIGINT}, true,
                                             [this](SignalThread& signals) { Run(signals); });
}

CSessionEndWatcher::~CSessionEndWatcher() {
  m_signals.reset();
  platform::net::SessionOptions options = platform::net::default_session_options();
  options.stop = nullptr;
  platform::net::set_default_session_options(options);
}

void CSessionEndWatcher::Run(SignalThread& signals) {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  for (;;) {
    int timeout = -1;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    const int got = signals.next(timeout);
    if (got == SignalThread::kTimedOut)
      EndAtOnce();
    if (got == SignalThread::kStopped)
      return;
    if (!deadline)
      deadline = std::chrono::steady_clock::now() + kSessionEndGraceMs;
    const win::Hwnd main = m_app.m_hMainWnd;
    if (main == win::kNoWindow) {
      m_stopRequests = true;
      // Failing only when the main thread has ended already, and then the program ends.
      (void)win::post_thread_message(m_mainThread, win::WM_QUIT, 0, 0);
      continue;
    }
    // The session ends whatever the window answers, as Windows ends it; posted, so that
    // the watcher never waits for a main thread that does not answer, and comes before the
    // close in the window's queue. A window gone meanwhile has no use for either.
    (void)win::post_message(main, win::WM_QUERYENDSESSION, 0, 0);
    (void)win::post_message(main, win::WM_CLOSE, 0, 0);
  }
}
