#include "platform/cad/host/program/sigterm_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "platform/win/messages.h"
#include "platform/win/process_identity.h"

namespace platform::cad {

namespace {

constexpr char kSignalled = 1;
constexpr char kStop = 0;

int g_signal_pipe = -1;
std::atomic<bool> g_requested{false};

void on_sigterm(int) {
  const int saved = errno;
  g_requested = true;
  char byte = kSignalled;
  if (g_signal_pipe >= 0)
    // In a signal handler: a full pipe already holds a wake-up.
    (void)!::write(g_signal_pipe, &byte, 1);
  errno = saved;
}

// The byte the pipe gives within `timeout_ms` (-1: no limit); kStop when it is closed.
bool read_byte(int fd, int timeout_ms, char* byte) {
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

SigtermWatch::SigtermWatch() {
  if (::pipe2(pipe_, O_CLOEXEC) != 0)
    return;
  ui_thread_ = win::current_thread_id();
  // The UI thread's queue exists from now on, so the quit can be posted to it at any time.
  win::Msg unused;
  (void)win::peek_message(&unused, win::PM_NOREMOVE);  // only makes the queue
  g_signal_pipe = pipe_[1];
  struct sigaction action {};
  action.sa_handler = on_sigterm;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  thread_ = std::thread([this] { run(); });
}

SigtermWatch::~SigtermWatch() {
  if (pipe_[1] < 0)
    return;
  ::signal(SIGTERM, SIG_DFL);
  g_signal_pipe = -1;
  // A full pipe already holds a wake-up for the thread.
  (void)!::write(pipe_[1], &kStop, 1);
  if (thread_.joinable())
    thread_.join();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

bool SigtermWatch::requested() {
  return g_requested.load();
}

void SigtermWatch::run() {
  char byte = kStop;
  if (!read_byte(pipe_[0], -1, &byte) || byte == kStop)
    return;
  // Fails only when the UI thread has ended already, and then the program ends anyway.
  (void)win::post_thread_message(ui_thread_, win::WM_QUIT, 0, 0);
  // Further signals only repeat the request: the grace runs from the first.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kSigtermGraceMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0 || !read_byte(pipe_[0], static_cast<int>(left), &byte)) {
      ::signal(SIGTERM, SIG_DFL);
      ::raise(SIGTERM);
      return;
    }
    if (byte == kStop)
      return;
  }
}

}  // namespace platform::cad
