#include "platform/win/thread_queue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/fs/folders.h"
#include "platform/mutex.h"
#include "platform/win/clock.h"
#include "platform/win/environment_mark.h"
#include "platform/win/errors.h"
#include "platform/win/local_windows.h"
#include "platform/win/process_identity.h"
#include "platform/win/timer_watch.h"
#include "platform/win/wake_threads.h"
#include "platform/win/window_table.h"

namespace platform::win::detail {
namespace {

struct WakeList {
  platform::Mutex mutex;
  std::set<ThreadQueue*> queues ATELION_GUARDED_BY(mutex);
};

WakeList& wake_list() {
  static WakeList* list = new WakeList();  // used by thread-exit clean-up at process end
  return *list;
}

thread_local std::unique_ptr<ThreadQueue> tls_queue;

// How long a look at a thread's sockets that found nothing stays true (see serve()), by
// the system's coarse clock, which moves in steps of a few milliseconds: a loop that looks
// after every small step (a download's 1 KB blocks come every microsecond or so) makes
// one system call per step of that clock, while a peer in another process waits at most
// one step longer, far below anything a person sees. The coarse clock is read after every
// such step of the loop, and costs less than half the steady clock.
constexpr std::chrono::microseconds kQuietLookTrusted{250};

std::chrono::nanoseconds coarse_now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The variables the desktop folder is made of. Every message call asks whether the desktop
// changed: while the environment is as it was (EnvironmentMark) the answer reads nothing;
// after a change it compares the variables as they stand instead of building the path.
constexpr std::array<const char*, EnvironmentMark::kMaxNames> kDesktopVariables = {
    "ATELION_DESKTOP", "XDG_RUNTIME_DIR"};

std::vector<std::string> desktop_variables_now() {
  std::vector<std::string> values;
  for (const char* name : kDesktopVariables) {
    const char* value = std::getenv(name);
    values.emplace_back(value ? value : "");
  }
  return values;
}

bool desktop_variables_unchanged(const std::vector<std::string>& seen) {
  for (std::size_t i = 0; i < std::size(kDesktopVariables); ++i) {
    const char* value = std::getenv(kDesktopVariables[i]);
    if (seen[i] != (value ? value : ""))
      return false;
  }
  return true;
}

}  // namespace

void wake_all_threads() {
  auto& list = wake_list();
  platform::MutexLock guard(list.mutex);
  for (ThreadQueue* queue : list.queues)
    queue->wake();
}

ThreadQueue& ThreadQueue::current() {
  if (tls_queue && tls_queue->environment_.unchanged())
    return *tls_queue;
  if (tls_queue && desktop_variables_unchanged(tls_queue->desktop_variables_)) {
    tls_queue->environment_ = EnvironmentMark::now(kDesktopVariables);  // another one changed
    return *tls_queue;
  }
  tls_queue.reset();
  tls_queue.reset(new ThreadQueue());
  return *tls_queue;
}

ThreadQueue::ThreadQueue()
    : thread_(current_thread_id()),
      desktop_(fs::desktop_folder()),
      desktop_variables_(desktop_variables_now()),
      environment_(EnvironmentMark::now(kDesktopVariables)) {
  wake_ = UniqueFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  socket_path_ = thread_socket_path(desktop_, thread_);
  auto listener = listen_at(socket_path_);
  if (listener.ok()) {
    listener_ = std::move(listener).value();
  } else {
    listen_error_ = listener.error();
    socket_path_.clear();
  }
  auto& list = wake_list();
  platform::MutexLock guard(list.mutex);
  list.queues.insert(this);
}

ThreadQueue::~ThreadQueue() {
  {
    auto& list = wake_list();
    platform::MutexLock guard(list.mutex);
    list.queues.erase(this);
  }
  // A thread's windows end with it, as on Windows.
  std::vector<Hwnd> mine = local_windows_of(thread_);
  for (Hwnd hwnd : mine)
    unregister_local_window(hwnd);
  if (!mine.empty() && desktop_ == fs::desktop_folder()) {
    const ProcessIdentity self = current_process();
    // The thread is ending: no one is left to tell, and rows of an ended thread find no queue.
    (void)update_window_table([&](WindowTable& table) {
      std::vector<Hwnd> roots;
      for (const auto& window : table.windows)
        if (window.process == self && window.thread == thread_)
          roots.push_back(window.hwnd);
      if (roots.empty())
        return false;
      erase_windows(table, roots);
      return true;
    });
  }
  incoming_.clear();
  outgoing_.clear();
  if (!socket_path_.empty())
    ::unlink(socket_path_.c_str());
}

Result<void> ThreadQueue::reachable() const {
  if (listener_.valid())
    return Success{};
  return listen_error_;
}

void ThreadQueue::wake() {
  std::uint64_t one = 1;
  (void)!::write(wake_.get(), &one, sizeof one);  // a full counter already wakes the queue
  note_local_activity();
}

void ThreadQueue::post_local(const Msg& msg) {
  ATELION_CHECK_THREAD(owner_);
  posted_.push_back(msg);
}

void ThreadQueue::post_quit(int exit_code) {
  ATELION_CHECK_THREAD(owner_);
  quit_pending_ = true;
  quit_code_ = exit_code;
}

bool ThreadQueue::next_message(Msg* out, bool remove) {
  ATELION_CHECK_THREAD(owner_);
  if (!posted_.empty()) {
    *out = posted_.front();
    if (remove)
      posted_.pop_front();
    return true;
  }
  if (quit_pending_) {
    *out = Msg{kNoWindow, WM_QUIT, static_cast<WParam>(quit_code_), 0, tick_count()};
    if (remove)
      quit_pending_ = false;
    return true;
  }
  if (timers_.empty())
    return false;
  const std::uint64_t now = clock_ms();
  Timer* due = nullptr;
  for (auto& timer : timers_)
    if (timer.due_ms <= now && (!due || timer.due_ms < due->due_ms))
      due = &timer;
  if (!due)
    return false;
  *out = Msg{due->hwnd, WM_TIMER, due->id, 0, tick_count()};
  // Like Windows, a late timer fires once, not once per missed interval.
  if (remove)
    due->due_ms = now + due->interval_ms;
  return true;
}

int ThreadQueue::idle_timeout_ms() const {
  if (timers_.empty() || virtual_clock_in_use())
    return -1;
  std::uint64_t next = timers_.front().due_ms;
  for (const auto& timer : timers_)
    next = std::min(next, timer.due_ms);
  const std::uint64_t now = clock_ms();
  return next <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(next - now, 1u << 30));
}

Uint ThreadQueue::set_timer(Hwnd hwnd, Uint id, Uint elapse_ms) {
  ATELION_CHECK_THREAD(owner_);
  const Uint interval = std::max(elapse_ms, kMinTimerIntervalMs);
  for (auto& timer : timers_) {
    if (timer.hwnd == hwnd && timer.id == id && (hwnd != kNoWindow || id != 0)) {
      timer.interval_ms = interval;
      timer.due_ms = clock_ms() + interval;
      note_timer_set(TimerSetting{thread_, hwnd, id, interval});
      return hwnd == kNoWindow ? id : (id == 0 ? 1 : id);
    }
  }
  if (hwnd == kNoWindow)
    id = next_thread_timer_id_++;
  timers_.push_back(Timer{hwnd, id, interval, clock_ms() + interval});
  note_timer_set(TimerSetting{thread_, hwnd, id, interval});
  // SetTimer answers non-zero on success, also for the id 0 of a window.
  return id == 0 ? 1 : id;
}

bool ThreadQueue::kill_timer(Hwnd hwnd, Uint id) {
  ATELION_CHECK_THREAD(owner_);
  auto before = timers_.size();
  std::erase_if(timers_, [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
  return timers_.size() != before;
}

void ThreadQueue::kill_timers_of(Hwnd hwnd) {
  ATELION_CHECK_THREAD(owner_);
  std::erase_if(timers_, [&](const Timer& timer) { return timer.hwnd == hwnd; });
}

std::shared_ptr<Connection> ThreadQueue::connection_to(ThreadId target, Result<void>* failure) {
  auto found = outgoing_.find(target);
  if (found != outgoing_.end()) {
    if (!found->second->dead())
      return found->second;
    outgoing_.erase(found);
  }
  auto fd = connect_to(thread_socket_path(desktop_, target));
  if (!fd.ok()) {
    *failure = Error{kErrorInvalidThreadId, fd.error().message};
    return nullptr;
  }
  auto connection = std::make_shared<Connection>(std::move(fd).value(), target);
  outgoing_[target] = connection;
  return connection;
}

void ThreadQueue::accept_peers() {
  for (;;) {
    int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    // What the peer wrote before this look is taken now, so a post that completed before
    // it is seen by it, as on Windows.
    incoming_.push_back(std::make_shared<Connection>(UniqueFd(fd), 0));
    incoming_.back()->read_available();
  }
}

bool ThreadQueue::quiet_look_still_true() const {
  if (!quiet_look_ || local_activity_count() != quiet_look_activity_)
    return false;
  for (const auto& [peer, connection] : outgoing_)
    if (connection->has_buffered_frame())
      return false;
  return coarse_now() - quiet_look_at_ < kQuietLookTrusted;
}

void ThreadQueue::serve(int timeout_ms) {
  ATELION_CHECK_THREAD(owner_);
  // A system call costs over a microsecond here, and a loop that looks at the queue between
  // every two steps of its work would spend most of its time in it. So a look that found
  // nothing is trusted for a moment while no thread of this process wrote or woke anyone:
  // only peers in other processes can be seen that much later.
  if (timeout_ms == 0 && quiet_look_still_true())
    return;
  quiet_look_ = false;
  const std::uint64_t activity_before = local_activity_count();
  ++serve_depth_;
  // The lists live in the queue so that a look at an empty queue allocates nothing; a
  // nested serve() only comes from handling requests, after they are used.
  std::vector<pollfd>& fds = poll_fds_;
  std::vector<std::shared_ptr<Connection>>& polled = polled_;
  fds.clear();
  polled.clear();
  fds.push_back({wake_.get(), POLLIN, 0});
  if (listener_.valid())
    fds.push_back({listener_.get(), POLLIN, 0});
  const std::size_t first_connection = fds.size();
  bool buffered = false;
  for (const auto& connection : incoming_) {
    if (connection->dead())
      continue;
    buffered = buffered || connection->has_buffered_frame();
    fds.push_back({connection->fd(), POLLIN, 0});
    polled.push_back(connection);
  }
  for (const auto& [peer, connection] : outgoing_) {
    if (connection->dead())
      continue;
    fds.push_back({connection->fd(), POLLIN, 0});
    polled.push_back(connection);
  }
  if (buffered)
    timeout_ms = 0;

  int ready = ::poll(fds.data(), fds.size(), timeout_ms);
  if (ready == 0 && timeout_ms == 0 && !buffered) {
    quiet_look_ = true;
    quiet_look_activity_ = activity_before;
    quiet_look_at_ = coarse_now();
  }
  if (ready > 0) {
    if (fds[0].revents & POLLIN) {
      std::uint64_t count = 0;
      (void)!::read(wake_.get(), &count, sizeof count);  // how many wake-ups means nothing
    }
    if (listener_.valid() && (fds[1].revents & POLLIN))
      accept_peers();
    for (std::size_t i = first_connection; i < fds.size(); ++i)
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
        polled[i - first_connection]->read_available();
  }
  polled.clear();

  // Replies come back on the connections this thread opened.
  for (const auto& [peer, connection] : outgoing_) {
    Frame frame;
    while (connection->next_frame(&frame))
      if (frame.kind == Frame::kReply)
        connection->replies[frame.id] = std::move(frame);
  }
  // Requests from peers; a send runs its window procedure here, which may nest a serve().
  for (std::size_t i = 0; i < incoming_.size(); ++i) {
    std::shared_ptr<Connection> connection = incoming_[i];
    Frame frame;
    while (connection->next_frame(&frame))
      handle_incoming(connection, std::move(frame));
  }

  --serve_depth_;
  if (serve_depth_ == 0) {
    std::erase_if(incoming_, [](const auto& connection) {
      return connection->dead() && !connection->has_buffered_frame();
    });
  }
}

void ThreadQueue::handle_incoming(const std::shared_ptr<Connection>& from, Frame frame) {
  if (frame.kind == Frame::kPost) {
    // A post for a window of another thread (a stale handle) is dropped, as Windows
    // drops posts to destroyed windows.
    if (frame.hwnd != kNoWindow) {
      auto window = find_local_window(frame.hwnd);
      if (!window || window->thread != thread_)
        return;
    }
    posted_.push_back(Msg{frame.hwnd, frame.message, static_cast<WParam>(frame.wparam),
                          static_cast<LParam>(frame.lparam), tick_count()});
    return;
  }
  if (frame.kind != Frame::kSend)
    return;

  Frame reply;
  reply.kind = Frame::kReply;
  reply.id = frame.id;
  reply.sender = thread_;
  auto window = find_local_window(frame.hwnd);
  if (!window || window->thread != thread_) {
    reply.status = Frame::kNoWindow;
  } else if (!window->proc || !*window->proc) {
    reply.result = 0;  // a window made without a procedure answers every message with 0
  } else {
    ++handling_sends_;
    if (frame.flags & Frame::kHasCopyData) {
      // The receiver gets a copy of exactly cbData bytes that lives only for the call, so
      // a read past the end or a pointer kept afterwards is caught (AddressSanitizer).
      const std::size_t size = frame.payload.size();
      std::unique_ptr<char[]> bytes(size ? new char[size] : nullptr);
      if (size)
        std::memcpy(bytes.get(), frame.payload.data(), size);
      frame.payload.clear();
      frame.payload.shrink_to_fit();
      CopyDataStruct copy{static_cast<std::uintptr_t>(frame.dw_data),
                          static_cast<std::uint32_t>(size), bytes.get()};
      reply.result = (*window->proc)(frame.hwnd, frame.message, static_cast<WParam>(frame.wparam),
                                     reinterpret_cast<LParam>(&copy));
    } else {
      reply.result = (*window->proc)(frame.hwnd, frame.message, static_cast<WParam>(frame.wparam),
                                     static_cast<LParam>(frame.lparam));
    }
    --handling_sends_;
  }
  (void)from->write(reply);  // a sender that went away no longer needs the answer
}

SendOutcome ThreadQueue::send_to_thread(ThreadId target, Hwnd hwnd, Uint message, WParam wparam,
                                        LParam lparam, const CopyDataStruct* copy) {
  ATELION_CHECK_THREAD(owner_);
  SendOutcome outcome;
  Result<void> failure = Success{};
  std::shared_ptr<Connection> connection = connection_to(target, &failure);
  if (!connection) {
    outcome.peer_gone = true;
    return outcome;
  }
  Frame request;
  request.kind = Frame::kSend;
  request.id = next_request_id_++;
  request.hwnd = hwnd;
  request.message = message;
  request.wparam = wparam;
  request.lparam = lparam;
  request.sender = thread_;
  if (copy) {
    request.flags = Frame::kHasCopyData;
    request.dw_data = copy->dwData;
    if (copy->cbData)
      request.payload.assign(static_cast<const char*>(copy->lpData), copy->cbData);
  }
  if (!connection->write(request).ok()) {
    outcome.peer_gone = true;
    return outcome;
  }
  // Wait for the answer, and meanwhile serve what is sent to this thread, so that a
  // receiver that asks back (or a third thread) is answered and nothing deadlocks.
  for (;;) {
    auto answer = connection->replies.find(request.id);
    if (answer != connection->replies.end()) {
      outcome.result = static_cast<LResult>(answer->second.result);
      outcome.window_gone = answer->second.status == Frame::kNoWindow;
      connection->replies.erase(answer);
      return outcome;
    }
    if (connection->dead()) {
      outcome.peer_gone = true;
      if (auto found = outgoing_.find(target);
          found != outgoing_.end() && found->second == connection)
        outgoing_.erase(found);
      return outcome;
    }
    serve(-1);
  }
}

Result<void> ThreadQueue::post_to_thread(ThreadId target, Hwnd hwnd, Uint message, WParam wparam,
                                         LParam lparam) {
  ATELION_CHECK_THREAD(owner_);
  Result<void> failure = Success{};
  std::shared_ptr<Connection> connection = connection_to(target, &failure);
  if (!connection)
    return failure;
  Frame post;
  post.kind = Frame::kPost;
  post.hwnd = hwnd;
  post.message = message;
  post.wparam = wparam;
  post.lparam = lparam;
  post.sender = thread_;
  auto written = connection->write(post);
  if (!written.ok())
    return Error{kErrorInvalidThreadId, written.error().message};
  return Success{};
}

}  // namespace platform::win::detail
