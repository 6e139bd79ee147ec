#include "platform/win/messages.h"

#include <cstring>
#include <map>
#include <memory>

#include "platform/win/clock.h"
#include "platform/win/errors.h"
#include "platform/win/local_windows.h"
#include "platform/win/process_identity.h"
#include "platform/win/thread_queue.h"
#include "platform/win/window_table.h"

namespace platform::win {
namespace {

// The modal loops that run on this thread now.
thread_local int t_modal_loops = 0;

using detail::ThreadQueue;

// Which thread owns a window of another process. Handles are never reused, so an entry
// stays right until the window goes; then the owner answers "no window" and it is dropped.
struct RouteCache {
  std::filesystem::path desktop;
  std::map<Hwnd, ThreadId> threads;
};
thread_local RouteCache routes;

ThreadId window_thread(const ThreadQueue& queue, Hwnd hwnd) {
  if (auto local = detail::find_local_window(hwnd))
    return local->thread;
  if (routes.desktop != queue.desktop()) {
    routes.desktop = queue.desktop();
    routes.threads.clear();
  }
  if (auto found = routes.threads.find(hwnd); found != routes.threads.end())
    return found->second;
  auto table = read_window_table();
  if (!table.ok())
    return 0;
  const WindowRecord* window = table.value().find(hwnd);
  if (!window)
    return 0;
  routes.threads[hwnd] = window->thread;
  return window->thread;
}

void forget_route(Hwnd hwnd) {
  routes.threads.erase(hwnd);
}

LResult call_local(const detail::LocalWindow& window, Hwnd hwnd, Uint message, WParam wparam,
                   LParam lparam) {
  // A window procedure runs on its window's thread only.
  ATELION_CHECK_ON_THREAD(window.thread == current_thread_id());
  if (!window.proc || !*window.proc)
    return 0;
  return (*window.proc)(hwnd, message, wparam, lparam);
}

}  // namespace

LResult send_message(Hwnd hwnd, Uint message, WParam wparam, LParam lparam) {
  if (hwnd == kNoWindow)
    return 0;
  const CopyDataStruct* copy = nullptr;
  if (message == WM_COPYDATA) {
    copy = reinterpret_cast<const CopyDataStruct*>(lparam);
    if (!copy || (copy->cbData && !copy->lpData) || copy->cbData > detail::kMaxCopyDataBytes)
      return 0;
  }
  auto& queue = ThreadQueue::current();
  auto local = detail::find_local_window(hwnd);
  if (local && local->thread == queue.thread()) {
    if (!copy)
      return call_local(*local, hwnd, message, wparam, lparam);
    // Also on the same thread the receiver reads a copy of exactly cbData bytes.
    std::unique_ptr<char[]> bytes(copy->cbData ? new char[copy->cbData] : nullptr);
    if (copy->cbData)
      std::memcpy(bytes.get(), copy->lpData, copy->cbData);
    CopyDataStruct local_copy{copy->dwData, copy->cbData, bytes.get()};
    return call_local(*local, hwnd, message, wparam, reinterpret_cast<LParam>(&local_copy));
  }
  ThreadId target = window_thread(queue, hwnd);
  if (target == 0)
    return 0;
  auto outcome = queue.send_to_thread(target, hwnd, message, wparam, lparam, copy);
  if (outcome.window_gone || outcome.peer_gone)
    forget_route(hwnd);
  return outcome.result;
}

bool in_send_message() {
  return ThreadQueue::current().handling_sends() > 0;
}

Result<void> post_message(Hwnd hwnd, Uint message, WParam wparam, LParam lparam) {
  if (message == WM_COPYDATA)
    return Error{kErrorMessageSyncOnly, "WM_COPYDATA can only be sent, not posted"};
  auto& queue = ThreadQueue::current();
  if (hwnd == kNoWindow) {
    queue.post_local(Msg{kNoWindow, message, wparam, lparam, tick_count()});
    return Success{};
  }
  ThreadId target = window_thread(queue, hwnd);
  if (target == 0)
    return Error{kErrorInvalidWindowHandle, "no window " + std::to_string(hwnd)};
  if (target == queue.thread()) {
    queue.post_local(Msg{hwnd, message, wparam, lparam, tick_count()});
    return Success{};
  }
  auto posted = queue.post_to_thread(target, hwnd, message, wparam, lparam);
  if (!posted.ok()) {
    forget_route(hwnd);
    return Error{kErrorInvalidWindowHandle, posted.error().message};
  }
  return Success{};
}

Result<void> post_thread_message(ThreadId thread, Uint message, WParam wparam, LParam lparam) {
  if (message == WM_COPYDATA)
    return Error{kErrorMessageSyncOnly, "WM_COPYDATA can only be sent, not posted"};
  auto& queue = ThreadQueue::current();
  if (thread == queue.thread()) {
    queue.post_local(Msg{kNoWindow, message, wparam, lparam, tick_count()});
    return Success{};
  }
  return queue.post_to_thread(thread, kNoWindow, message, wparam, lparam);
}

void post_quit_message(int exit_code) {
  ThreadQueue::current().post_quit(exit_code);
}

bool get_message(Msg* out) {
  auto& queue = ThreadQueue::current();
  // After a wait the queue holds what the wait took in; what came later wakes the next
  // wait at once, so no look without waiting goes between them.
  queue.serve(0);
  for (;;) {
    if (queue.next_message(out, true))
      return out->message != WM_QUIT;
    queue.serve(queue.idle_timeout_ms());
  }
}

bool peek_message(Msg* out, Uint remove_flags) {
  auto& queue = ThreadQueue::current();
  queue.serve(0);
  return queue.next_message(out, (remove_flags & PM_REMOVE) != 0);
}

void wait_message() {
  auto& queue = ThreadQueue::current();
  Msg ignored;
  queue.serve(0);
  if (queue.next_message(&ignored, false))
    return;
  queue.serve(queue.idle_timeout_ms());
}

void serve_sent_messages(int timeout_ms) {
  ThreadQueue::current().serve(timeout_ms);
}

void translate_message(const Msg&) {}

LResult dispatch_message(const Msg& msg) {
  if (msg.hwnd == kNoWindow)
    return 0;
  auto local = detail::find_local_window(msg.hwnd);
  if (!local || local->thread != ThreadQueue::current().thread())
    return 0;
  return call_local(*local, msg.hwnd, msg.message, msg.wparam, msg.lparam);
}

Uint set_timer(Hwnd hwnd, Uint id, Uint elapse_ms) {
  auto& queue = ThreadQueue::current();
  if (hwnd != kNoWindow) {
    auto local = detail::find_local_window(hwnd);
    if (!local || local->thread != queue.thread())
      return 0;
  }
  return queue.set_timer(hwnd, id, elapse_ms);
}

bool kill_timer(Hwnd hwnd, Uint id) {
  return ThreadQueue::current().kill_timer(hwnd, id);
}

int modal_loop_depth() {
  return t_modal_loops;
}

ModalPumpScope::ModalPumpScope() {
  ++t_modal_loops;
}

ModalPumpScope::~ModalPumpScope() {
  --t_modal_loops;
}

int ModalLoop::run() {
  ATELION_CHECK_THREAD(thread_);
  struct Depth {
    Depth() { ++t_modal_loops; }
    ~Depth() { --t_modal_loops; }
  } depth;
  running_ = true;
  ended_ = false;
  ended_by_quit_ = false;
  // GetMessage's own loop, with a look at ended_ after every wait: a message sent by another
  // thread is handled inside the wait, and when it ends the loop nothing may be left to
  // wait for.
  // After a wait the queue holds what the wait took in (see get_message).
  bool waited = false;
  while (!ended_) {
    auto& queue = ThreadQueue::current();
    if (!waited)
      queue.serve(0);
    waited = false;
    if (ended_)
      break;
    Msg msg;
    if (!queue.next_message(&msg, true)) {
      queue.serve(queue.idle_timeout_ms());
      waited = true;
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The outer loop must still see the quit.
      post_quit_message(static_cast<int>(msg.wparam));
      ended_by_quit_ = true;
      result_ = IDCANCEL;
      break;
    }
    translate_message(msg);
    dispatch_message(msg);
  }
  running_ = false;
  return result_;
}

void ModalLoop::end(int result) {
  // Only a handler on its own thread ends it; the loop looks at ended_ after each message.
  ATELION_CHECK_THREAD(thread_);
  ended_ = true;
  result_ = result;
}

}  // namespace platform::win
