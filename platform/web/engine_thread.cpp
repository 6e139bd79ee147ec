/*
 * Runs one thread whose message loop serves both window messages and a locked queue of tasks.
 * post() adds a task and sends a wake message unless one is pending; run() hands that message to
 * drain(), which empties the queue in order. Stopping is itself a queued task, so what was posted
 * earlier runs first.
 */
#include "platform/web/engine_thread.h"

#include <future>

#include "platform/win/messages.h"
#include "platform/win/process_identity.h"

namespace platform::web {
namespace {

// Thread message that wakes the loop to run posted tasks.
constexpr win::Uint kWmRunTasks = win::WM_APP + 0x0351;

}  // namespace

EngineThread::EngineThread() {
  std::promise<win::ThreadId> started;
  auto id = started.get_future();
  thread_ = std::thread([this, &started] {
    win::Msg msg;
    win::peek_message(&msg, win::PM_NOREMOVE);  // makes this thread's queue
    started.set_value(win::current_thread_id());
    run();
  });
  // Blocks until the new thread has its message queue, without which the wake message of an early
  // post() would fail.
  thread_id_ = id.get();
}

EngineThread::~EngineThread() {
  stop();
}

void EngineThread::stop() {
  if (!thread_.joinable())
    return;
  post([this] {
    platform::MutexLock lock(mutex_);
    stopping_ = true;
  });
  thread_.join();
}

void EngineThread::post(std::function<void()> task) {
  bool wake = false;
  {
    platform::MutexLock lock(mutex_);
    tasks_.push_back(std::move(task));
    wake = !wake_pending_;
    wake_pending_ = true;
  }
  if (wake)
    // Fails only once the engine's thread has ended, and then nothing runs its tasks.
    (void)win::post_thread_message(thread_id_, kWmRunTasks, 0, 0);
}

void EngineThread::run() {
  win::Msg msg;
  while (true) {
    {
      platform::MutexLock lock(mutex_);
      if (stopping_ && tasks_.empty())
        return;
    }
    if (!win::get_message(&msg))
      continue;
    if (msg.hwnd == win::kNoWindow && msg.message == kWmRunTasks)
      drain();
    else
      win::dispatch_message(msg);
  }
}

void EngineThread::drain() {
  while (true) {
    std::function<void()> task;
    {
      platform::MutexLock lock(mutex_);
      // Cleared before each pop, so a task posted while this one runs sends a new wake; at worst
      // that finds the queue empty.
      wake_pending_ = false;
      if (tasks_.empty())
        return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace platform::web
