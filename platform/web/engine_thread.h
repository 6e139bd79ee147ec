// EngineThread: one of the engine's own threads (its UI thread and the renderer-thread
// stand-in). It runs posted tasks in order and pumps its platform::win queue, so a task
// may send messages to other threads and run modal loops; tasks posted meanwhile wait
// until the running one returns.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <thread>

#include "platform/mutex.h"
#include "platform/win/types.h"

namespace platform::web {

class EngineThread {
 public:
  EngineThread();
  EngineThread(const EngineThread&) = delete;
  EngineThread& operator=(const EngineThread&) = delete;
  // Runs what is queued, then ends the thread.
  ~EngineThread();

  // Queues a task; any thread.
  void post(std::function<void()> task);
  // Runs what is queued, then ends the thread and joins it; tasks posted later never run.
  // Safe to call twice; not from the thread itself.
  void stop();
  bool on_thread() const { return std::this_thread::get_id() == thread_.get_id(); }
  win::ThreadId thread_id() const { return thread_id_; }

 private:
  void run();
  void drain();

  platform::Mutex mutex_;
  std::deque<std::function<void()>> tasks_ ATELION_GUARDED_BY(mutex_);
  bool wake_pending_ ATELION_GUARDED_BY(mutex_) = false;
  bool stopping_ ATELION_GUARDED_BY(mutex_) = false;
  win::ThreadId thread_id_ = 0;
  std::thread thread_;
};

}  // namespace platform::web
