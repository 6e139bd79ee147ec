#include "client/mainframe/session_end.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "client/app/atelion_app.h"
#include "platform/net/session.h"
#include "platform/win/messages.h"
#include "platform/win/process_identity.h"

namespace win = platform::win;

namespace {

int g_signalPipe = -1;
constexpr char kStop = 0;

void OnSignal(int number) {
  const int saved = errno;
  char byte = static_cast<char>(number);
  if (g_signalPipe >= 0)
    // In a signal handler: a full pipe already holds a wake-up.
    (void)!::write(g_signalPipe, &byte, 1);
  errno = saved;
}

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
  if (::pipe2(m_pipe, O_CLOEXEC) != 0)
    return;
  // The main thread's queue exists from now on, so a quit can be posted to it at any time.
  m_mainThread = win::current_thread_id();
  win::Msg unused;
  (void)win::peek_message(&unused, win::PM_NOREMOVE);  // only makes the queue
  platform::net::SessionOptions options = platform::net::default_session_options();
  options.stop = &m_stopRequests;
  platform::net::set_default_session_options(options);
  g_signalPipe = m_pipe[1];
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  m_thread = std::thread([this] { Run(); });
}

CSessionEndWatcher::~CSessionEndWatcher() {
  if (m_pipe[1] < 0)
    return;
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  g_signalPipe = -1;
  // A full pipe already holds a wake-up for the watcher.
  (void)!::write(m_pipe[1], &kStop, 1);
  if (m_thread.joinable())
    m_thread.join();
  platform::net::SessionOptions options = platform::net::default_session_options();
  options.stop = nullptr;
  platform::net::set_default_session_options(options);
  ::close(m_pipe[0]);
  ::close(m_pipe[1]);
}

void CSessionEndWatcher::Run() {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  for (;;) {
    int timeout = -1;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    pollfd wake{m_pipe[0], POLLIN, 0};
    const int ready = ::poll(&wake, 1, timeout);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready == 0)
      EndAtOnce();
    char byte = kStop;
    ssize_t got = ::read(m_pipe[0], &byte, 1);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0 || byte == kStop)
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
