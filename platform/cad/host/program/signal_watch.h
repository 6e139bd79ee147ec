// SIGTERM ends cadhost in every state, as the end of a session ends AutoCAD: the signal's
// handler only wakes a thread of this watch, which posts WM_QUIT to the host's UI thread.
// Every modal loop (a message box, a dialog, the About box) then ends as cancelled, the
// input sources answer that nothing more comes, and the host shuts down as after QUIT,
// without asking about changes. A host still running kSigtermGraceMs later (a loop that
// pumps no messages) is ended by the signal's default action.
//
// SIGINT is Ctrl+C. At the terminal the host reads its commands from, it is the person's
// Esc: a question of the terminal's that waits (a box, a dialog) takes it first
// (TerminalUser::interrupt); else the host takes it (take_interrupt()) and cancels the
// command whose prompt waits, or at its own prompt asks as QUIT does. A Ctrl+C that a
// command running without a prompt got is spent when it ends (command_ended()). Without
// that terminal, SIGINT ends the host as SIGTERM does.
//
// SIGCONT: the host was stopped (Ctrl+Z) and goes on; its shell wrote on the terminal
// meanwhile (take_continued()).
// Thread: made and destroyed on the host's UI thread; its own thread only posts and sets
// flags.
#pragma once

#include <memory>

#include "platform/process/signal_thread.h"
#include "platform/win/types.h"

namespace platform::cad {

// How long the clean end after SIGTERM may take before the process is ended outright.
inline constexpr int kSigtermGraceMs = 10000;

class SignalWatch {
 public:
  // `ctrl_c_at_terminal`: the host reads its commands at a terminal, whose Ctrl+C cancels.
  explicit SignalWatch(bool ctrl_c_at_terminal);
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  // Restores the default actions and ends the thread.
  ~SignalWatch();

  // True once the host is to end: SIGTERM came, or SIGINT without the terminal (any thread
  // may ask).
  static bool requested();
  // "SIGTERM" or "SIGINT": the signal that ended the host.
  static const char* ending_signal();
  // A Ctrl+C that no question of the terminal took, once; false when none came since.
  static bool take_interrupt();
  // A command ended: a Ctrl+C none of its prompts took is spent on it.
  static void command_ended();
  // True once after the host was stopped and continued since the last call.
  static bool take_continued();

 private:
  void run(process::SignalThread& signals);
  void end_host(int signal_number);

  bool ctrl_c_at_terminal_ = false;
  win::ThreadId ui_thread_ = 0;
  std::unique_ptr<process::SignalThread> signals_;
};

}  // namespace platform::cad
