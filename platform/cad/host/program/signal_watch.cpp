#include "platform/cad/host/program/signal_watch.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <optional>

#include "platform/ui/users/terminal_user.h"
#include "platform/win/messages.h"
#include "platform/win/process_identity.h"

namespace platform::cad {

namespace {

std::atomic<int> g_ending_signal{0};  // SIGTERM or SIGINT once the host is to end
std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_continued{false};

void on_continue(int) {
  g_continued = true;
}

}  // namespace

SignalWatch::SignalWatch(bool ctrl_c_at_terminal) : ctrl_c_at_terminal_(ctrl_c_at_terminal) {
  ui_thread_ = win::current_thread_id();
  // The UI thread's queue exists from now on, so the quit can be posted to it at any time.
  win::Msg unused;
  (void)win::peek_message(&unused, win::PM_NOREMOVE);  // only makes the queue
  struct sigaction continued {};
  continued.sa_handler = on_continue;
  continued.sa_flags = SA_RESTART;
  sigemptyset(&continued.sa_mask);
  ::sigaction(SIGCONT, &continued, nullptr);
  // Not restarted: a wait the signal interrupts returns to the loop that waited, which then
  // looks at what the signal asked.
  signals_ = std::make_unique<process::SignalThread>(
      std::initializer_list<int>{SIGTERM, SIGINT}, false,
      [this](process::SignalThread& signals) { run(signals); });
}

SignalWatch::~SignalWatch() {
  signals_.reset();
  ::signal(SIGCONT, SIG_DFL);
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

void SignalWatch::run(process::SignalThread& signals) {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  for (;;) {
    int timeout_ms = -1;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            *deadline - std::chrono::steady_clock::now())
                            .count();
      timeout_ms = left > 0 ? static_cast<int>(left) : 0;
    }
    const int got = signals.next(timeout_ms);
    if (got == process::SignalThread::kTimedOut) {
      // The grace after the end's signal is over.
      ::signal(SIGTERM, SIG_DFL);
      ::raise(SIGTERM);
      return;
    }
    if (got == process::SignalThread::kStopped)
      return;
    if (got == SIGINT && ctrl_c_at_terminal_ && !deadline) {
      ui::TerminalUser* terminal = ui::terminal_user();
      if (terminal == nullptr || !terminal->interrupt())
        g_interrupted = true;
      continue;
    }
    // Further signals only repeat the request: the grace runs from the first.
    if (!deadline) {
      end_host(got);
      deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSigtermGraceMs);
    }
  }
}

}  // namespace platform::cad
