// Messages between windows and threads of the desktop: queues, SendMessage, posts,
// timers and modal loops.
//
// Every thread has its own queue, made on first use. SendMessage to a window of the
// calling thread calls its procedure directly; to a window of another thread or process
// it blocks until the receiver has handled the message and returns its answer, and
// meanwhile the caller still handles messages sent to it (so two programs that ask each
// other at the same moment do not deadlock). A live receiver is waited for as long as it
// works; a window that is gone, or whose process died, answers 0 at once (the wait ends
// when the peer's socket closes). Messages carry integers only across threads, except
// WM_COPYDATA, whose bytes are copied to the receiver.
//
// Thread: every call acts on the calling thread's queue.
#pragma once

#include "platform/result.h"
#include "platform/thread_check.h"
#include "platform/win/types.h"

namespace platform::win {

// SendMessage. For WM_COPYDATA, lparam is the address of a CopyDataStruct; the receiver
// gets a copy of its cbData bytes, valid only during the call. Answers 0 when the window
// does not exist, its thread or process is gone, or a WM_COPYDATA is malformed
// (lpData null with cbData > 0, or more than detail::kMaxCopyDataBytes).
LResult send_message(Hwnd hwnd, Uint message, WParam wparam, LParam lparam);
// InSendMessage: the calling thread is handling a message sent by another thread.
bool in_send_message();

// PostMessage: queues the message for the window's thread. kNoWindow posts to the
// calling thread. WM_COPYDATA is refused (ERROR_MESSAGE_SYNC_ONLY); so is a window
// that does not exist.
Result<void> post_message(Hwnd hwnd, Uint message, WParam wparam, LParam lparam);
// PostThreadMessage: queues a message without a window for the thread.
Result<void> post_thread_message(ThreadId thread, Uint message, WParam wparam, LParam lparam);
// PostQuitMessage: the next GetMessage on this thread, once posted messages are taken,
// answers WM_QUIT with the exit code in wparam.
void post_quit_message(int exit_code);

// GetMessage: waits for the next message (handling sent ones meanwhile); false for WM_QUIT.
bool get_message(Msg* out);
// PeekMessage: handles sent messages, then answers the next message without waiting.
bool peek_message(Msg* out, Uint remove_flags);
// WaitMessage: sleeps until a message (or a due timer) is there.
void wait_message();
// Handles what other threads and processes send to this thread, waiting up to `timeout_ms`
// for something to arrive; posted messages stay queued for the thread's loop. For a thread
// that waits on others which may need it meanwhile.
void serve_sent_messages(int timeout_ms);
// TranslateMessage: there is no keyboard to translate; kept for the loop's shape.
void translate_message(const Msg& msg);
// DispatchMessage: calls the procedure of the message's window when the calling thread
// owns it; answers its result, or 0.
LResult dispatch_message(const Msg& msg);

// SetTimer: WM_TIMER with wparam = id every elapse_ms (at least 10) of the message
// clock, for a window of the calling thread, or a thread timer (kNoWindow) whose id
// is given back. Answers 0 on failure. Timers come after posted messages.
Uint set_timer(Hwnd hwnd, Uint id, Uint elapse_ms);
bool kill_timer(Hwnd hwnd, Uint id);

// A modal message loop on the calling thread (a dialog's DoModal, a message box): pumps
// this thread's messages until end() is called from a handler on the same thread (also one
// for a message another thread or process sent, which returns the loop at once), or a quit
// message comes, which it puts back on the queue for the outer loop.
// Loops nest; each ends on its own.
class ModalLoop {
 public:
  // The loop belongs to the thread that first runs or ends it.
  ModalLoop() { thread_.detach(); }
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;

  // Answers the code given to end(), or IDCANCEL when a quit message ended the loop.
  int run();
  void end(int result);
  bool running() const { return running_; }
  bool ended_by_quit() const { return ended_by_quit_; }

 private:
  ThreadChecker thread_;
  bool running_ = false;
  bool ended_ = false;
  bool ended_by_quit_ = false;
  int result_ = 0;
};

// How many modal loops run on the calling thread now, nested ones included: 0 in the
// thread's own loop. A handler that must not run inside one (a close that waits for other
// threads) tells from it that it was called from a loop below.
int modal_loop_depth();

// Counts as a modal loop while it lives: a wait that pumps the thread's messages by itself
// (a request that waits for a server) is one for the handlers it runs.
class ModalPumpScope {
 public:
  ModalPumpScope();
  ~ModalPumpScope();
  ModalPumpScope(const ModalPumpScope&) = delete;
  ModalPumpScope& operator=(const ModalPumpScope&) = delete;
};

}  // namespace platform::win
