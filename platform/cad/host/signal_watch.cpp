#include "platform/cad/host/signal_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>

#include "platform/ui/users/terminal_user.h"
#include "platform/win/messages.h"
#include "platform/win/process_identity.h"

namespace platform::cad {

namespace {

constexpr char kStop = 0;

int g_signal_pipe = -1;
std::atomic<int> g_ending_signal{0};  // SIGTERM or SIGINT once the host is to end
std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_continued{false};

void on_signal(int number) {
  const int saved = errno;
  char byte = static_cast<char>(number);
  if (g_signal_pipe >= 0)
    // In a signal handler: a full pipe already holds a wake-up.
    (void)!::write(g_signal_pipe, &byte, 1);
  errno = saved;
}

void on_continue(int) {
  g_continued = true;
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

SignalWatch::SignalWatch(bool ctrl_c_at_terminal) : ctrl_c_at_terminal_(ctrl_c_at_terminal) {
  if (::pipe2(pipe_, O_CLOEXEC) != 0)
    return;
  ui_thread_ = win::current_thread_id();
  // The UI thread's queue exists from now on, so the quit can be posted to it at any time.
  win::Msg unused;
  (void)win::peek_message(&unused, win::PM_NOREMOVE);  // only makes the queue
  g_signal_pipe = pipe_[1];
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  struct sigaction continued {};
  continued.sa_handler = on_continue;
  continued.sa_flags = SA_RESTART;
  sigemptyset(&continued.sa_mask);
  ::sigaction(SIGCONT, &continued, nullptr);
  thread_ = std::thread([this] { run(); });
}

SignalWatch::~SignalWatch() {
  if (pipe_[1] < 0)
    return;
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGCONT, SIG_DFL);
  g_signal_pipe = -1;
  // A full pipe already holds a wake-up for the thread.
  (void)!::write(pipe_[1], &kStop, 1);
  if (thread_.joinable())
    thread_.join();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

bool SignalWatch::requested() {
  return g_ending_signal.load() != 0;
}

const char* SignalWatch::ending_signal() {
  return g_ending_signal.load() == SIGINT ? "SIGINT" : "SIGTERM";
}

bool SignalWatch::take_interrupt() {
  return g_interrupted.exchange(false);
}

void SignalWatch::command_ended() {
  g_interrupted = false;
}

bool SignalWatch::take_continued() {
  return g_continued.exchange(false);
}

void SignalWatch::end_host(int signal_number) {
  int none = 0;
  (void)g_ending_signal.compare_exchange_strong(none, signal_number);  // the first one counts
  // Fails only when the UI thread has ended already, and then the program ends anyway.
  (void)win::post_thread_message(ui_thread_, win::WM_QUIT, 0, 0);
}

void SignalWatch::run() {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  char byte = kStop;
  for (;;) {
    int timeout_ms = -1;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            *deadline - std::chrono::steady_clock::now())
                            .count();
      timeout_ms = left > 0 ? static_cast<int>(left) : 0;
    }
    if (!read_byte(pipe_[0], timeout_ms, &byte)) {
      // The grace after the end's signal is over.
      ::signal(SIGTERM, SIG_DFL);
      ::raise(SIGTERM);
      return;
    }
    if (byte == kStop)
      return;
    if (byte == SIGINT && ctrl_c_at_terminal_ && !deadline) {
      ui::TerminalUser* terminal = ui::terminal_user();
      if (terminal == nullptr || !terminal->interrupt())
        g_interrupted = true;
      continue;
    }
    // Further signals only repeat the request: the grace runs from the first.
    if (!deadline) {
      end_host(byte);
      deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSigtermGraceMs);
    }
  }
}

}  // namespace platform::cad
