#include "platform/win/timer_watch.h"

#include <algorithm>

namespace platform::win {
namespace {

std::mutex& watch_mutex() {
  static std::mutex mutex;
  return mutex;
}
TimerWatch* active_watch = nullptr;  // guarded by watch_mutex()

}  // namespace

TimerWatch::TimerWatch() {
  std::lock_guard<std::mutex> lock(watch_mutex());
  active_watch = this;
}

TimerWatch::~TimerWatch() {
  std::lock_guard<std::mutex> lock(watch_mutex());
  if (active_watch == this)
    active_watch = nullptr;
}

std::optional<TimerSetting> TimerWatch::wait_for(Uint id, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::optional<TimerSetting> found;
  changed_.wait_for(lock, timeout, [&] {
    auto it = std::find_if(settings_.begin(), settings_.end(),
                           [id](const TimerSetting& s) { return s.id == id; });
    if (it == settings_.end())
      return false;
    found = *it;
    settings_.erase(it);
    return true;
  });
  return found;
}

void note_timer_set(const TimerSetting& setting) {
  std::lock_guard<std::mutex> lock(watch_mutex());
  if (!active_watch)
    return;
  {
    std::lock_guard<std::mutex> watch_lock(active_watch->mutex_);
    active_watch->settings_.push_back(setting);
  }
  active_watch->changed_.notify_all();
}

}  // namespace platform::win
