/*
 * Passes each timer setting from the thread that made it to a test waiting for it. A file-wide
 * pointer under its own mutex names the current watch; note_timer_set queues a copy there and
 * wakes wait_for, which takes settings out by timer id.
 */
#include "platform/win/timer_watch.h"

#include <algorithm>

namespace platform::win {
namespace {

platform::Mutex watch_mutex;
TimerWatch* active_watch ATELION_GUARDED_BY(watch_mutex) = nullptr;

}  // namespace

TimerWatch::TimerWatch() {
  platform::MutexLock lock(watch_mutex);
  active_watch = this;
}

TimerWatch::~TimerWatch() {
  platform::MutexLock lock(watch_mutex);
  if (active_watch == this)
    active_watch = nullptr;
}

std::optional<TimerSetting> TimerWatch::wait_for(Uint id, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  platform::MutexLock lock(mutex_);
  // waited_out ends the loop only after one more search, so a setting that arrived right at the
  // deadline is still returned.
  for (bool waited_out = false;; waited_out = !lock.wait_until(changed_, deadline)) {
    auto it = std::find_if(settings_.begin(), settings_.end(),
                           [id](const TimerSetting& s) { return s.id == id; });
    if (it != settings_.end()) {
      TimerSetting found = *it;
      settings_.erase(it);
      return found;
    }
    if (waited_out)
      return std::nullopt;
  }
}

void note_timer_set(const TimerSetting& setting) {
  platform::MutexLock lock(watch_mutex);
  if (!active_watch)
    return;
  {
    platform::MutexLock watch_lock(active_watch->mutex_);
    active_watch->settings_.push_back(setting);
  }
  // watch_mutex is still held, and the destructor needs it too, so the watch outlives this call.
  active_watch->changed_.notify_all();
}

}  // namespace platform::win
