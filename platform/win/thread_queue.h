// The message queue of one thread: posted messages, the quit flag, timers, and the
// thread's desktop socket through which other threads and processes post and send to
// it. Internal to the window stand-in; messages.h is the public face.
//
// Thread: a ThreadQueue belongs to one thread and is touched only by it, except wake(),
// which any thread may call.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/thread_check.h"
#include "platform/win/environment_mark.h"
#include "platform/win/transport.h"
#include "platform/win/types.h"

namespace platform::win::detail {

// The smallest timer interval (USER_TIMER_MINIMUM).
inline constexpr Uint kMinTimerIntervalMs = 10;
// The first id that SetTimer gives a thread timer (one without a window).
inline constexpr Uint kFirstThreadTimerId = 0x7FFF0001;

struct SendOutcome {
  LResult result = 0;
  // The target thread answered that the window does not exist (any more).
  bool window_gone = false;
  // The peer could not be reached or went away during the wait.
  bool peer_gone = false;
};

class ThreadQueue {
 public:
  // The calling thread's queue, made on first use. A change of the desktop folder (tests
  // give each case its own) starts a new queue: the old one's windows are destroyed.
  static ThreadQueue& current();

  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;
  ~ThreadQueue();

  ThreadId thread() const { return thread_; }
  const std::filesystem::path& desktop() const { return desktop_; }
  // Whether peers can reach this thread (its listening socket exists).
  Result<void> reachable() const;

  void post_local(const Msg& msg);
  void post_quit(int exit_code);
  // The next message for GetMessage and PeekMessage: posted ones first, then the quit
  // message, then a due timer. False when there is none.
  bool next_message(Msg* out, bool remove);
  // Serves the socket once, waiting up to timeout_ms (-1: until something arrives):
  // accepts peers, queues their posts, runs their sends (window procedures run inside
  // this call), keeps replies for the sends that wait for them.
  void serve(int timeout_ms);
  // How long a waiting GetMessage may sleep: until the next timer is due; -1 for ever.
  int idle_timeout_ms() const;

  SendOutcome send_to_thread(ThreadId target, Hwnd hwnd, Uint message, WParam wparam, LParam lparam,
                             const CopyDataStruct* copy);
  Result<void> post_to_thread(ThreadId target, Hwnd hwnd, Uint message, WParam wparam,
                              LParam lparam);

  Uint set_timer(Hwnd hwnd, Uint id, Uint elapse_ms);
  bool kill_timer(Hwnd hwnd, Uint id);
  void kill_timers_of(Hwnd hwnd);

  // Depth of sends from other threads being handled right now (InSendMessage).
  int handling_sends() const { return handling_sends_; }

  // Wakes the thread when it waits in serve(); any thread may call it.
  void wake();

 private:
  ThreadQueue();

  struct Timer {
    Hwnd hwnd = kNoWindow;
    Uint id = 0;
    Uint interval_ms = 0;
    std::uint64_t due_ms = 0;
  };

  std::shared_ptr<Connection> connection_to(ThreadId target, Result<void>* failure);
  void accept_peers();
  bool quiet_look_still_true() const;
  void handle_incoming(const std::shared_ptr<Connection>& from, Frame frame);

  const ThreadId thread_;
  ThreadChecker owner_;  // the thread whose queue it is; wake() excepted, every call checks it
  const std::filesystem::path desktop_;
  const std::vector<std::string> desktop_variables_;
  // The environment when the variables were last compared.
  EnvironmentMark environment_;
  std::vector<pollfd> poll_fds_;
  std::vector<std::shared_ptr<Connection>> polled_;
  std::filesystem::path socket_path_;
  UniqueFd listener_;
  Error listen_error_;
  UniqueFd wake_;
  std::deque<Msg> posted_;
  bool quit_pending_ = false;
  int quit_code_ = 0;
  std::vector<Timer> timers_;
  Uint next_thread_timer_id_ = kFirstThreadTimerId;
  std::vector<std::shared_ptr<Connection>> incoming_;
  std::map<ThreadId, std::shared_ptr<Connection>> outgoing_;
  std::uint32_t next_request_id_ = 1;
  int serve_depth_ = 0;
  // The last look at the sockets found nothing ready (see serve()).
  bool quiet_look_ = false;
  std::uint64_t quiet_look_activity_ = 0;
  std::chrono::nanoseconds quiet_look_at_{0};  // by the coarse clock
  int handling_sends_ = 0;
};

}  // namespace platform::win::detail
