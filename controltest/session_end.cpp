#include "controltest/session_end.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win/messages.h"
#include "platform/win/process_identity.h"

namespace controltest {
namespace {

namespace win = platform::win;

constexpr char kStop = 0;
int g_signalPipe = -1;

void OnSignal(int number) {
  const int saved = errno;
  char byte = static_cast<char>(number);
  if (g_signalPipe >= 0)
    // In a signal handler: a full pipe already holds a wake-up.
    (void)!::write(g_signalPipe, &byte, 1);
  errno = saved;
}

// The program did not end in time. Only calls a signal handler could make: other threads
// may hold any lock.
[[noreturn]] void EndAtOnce() {
  constexpr char kText[] = "vistreltest: the program did not end in time after the session's end\n";
  // Nothing is left to tell of a write that fails.
  (void)!::write(STDERR_FILENO, kText, sizeof kText - 1);
  ::_exit(kEndForcedExitCode);
}

// The byte the pipe gives within `timeout_ms` (-1: no limit); false when none came.
bool ReadByte(int fd, int timeout_ms, char* byte) {
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, timeout_ms);
    if (polled < 0 && errno == EINTR)
      continue;
    if (polled <= 0)
      return false;
    const ssize_t got = ::read(fd, byte, 1);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      *byte = kStop;
    return true;
  }
}

}  // namespace

SessionEndWatch::SessionEndWatch() {
  if (::pipe2(m_pipe, O_CLOEXEC) != 0)
    return;
  // The UI thread's queue exists from now on, so the quit can be posted to it at any time.
  m_uiThread = win::current_thread_id();
  win::Msg unused;
  (void)win::peek_message(&unused, win::PM_NOREMOVE);  // only makes the queue
  g_signalPipe = m_pipe[1];
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  m_thread = std::thread([this] { Run(); });
}

SessionEndWatch::~SessionEndWatch() {
  if (m_pipe[1] < 0)
    return;
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  g_signalPipe = -1;
  // A full pipe already holds a wake-up for the thread.
  (void)!::write(m_pipe[1], &kStop, 1);
  if (m_thread.joinable())
    m_thread.join();
  ::close(m_pipe[0]);
  ::close(m_pipe[1]);
}

void SessionEndWatch::Run() {
  char byte = kStop;
  if (!ReadByte(m_pipe[0], -1, &byte) || byte == kStop)
    return;
  // Fails only when the UI thread has ended already, and then the program ends anyway.
  (void)win::post_thread_message(m_uiThread, win::WM_QUIT, 0, 0);
  // Further signals only repeat the request: the grace runs from the first.
  const auto deadline = std::chrono::steady_clock::now() + kEndGraceMs;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0 || !ReadByte(m_pipe[0], static_cast<int>(left), &byte))
      EndAtOnce();
    if (byte == kStop)
      return;
  }
}

}  // namespace controltest
