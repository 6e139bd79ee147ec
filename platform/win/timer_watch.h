// For tests: a watch over the timers that the threads of this process set, so that a test
// moves the virtual clock (clock.h) only once the timer it means exists, and reads the
// interval the code asked for instead of guessing when the timer was set.
// Thread: any; one watch at a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/mutex.h"
#include "platform/win/types.h"

namespace platform::win {

// One SetTimer call (a timer set again counts again).
struct TimerSetting {
  ThreadId thread = 0;
  Hwnd hwnd = kNoWindow;
  Uint id = 0;
  Uint interval_ms = 0;
};

class TimerWatch {
 public:
  // Watches from now on.
  TimerWatch();
  TimerWatch(const TimerWatch&) = delete;
  TimerWatch& operator=(const TimerWatch&) = delete;
  ~TimerWatch();

  // The next setting of timer `id` not answered yet, waiting up to `timeout` for it;
  // nullopt when none came.
  std::optional<TimerSetting> wait_for(Uint id, std::chrono::milliseconds timeout);

 private:
  friend void note_timer_set(const TimerSetting& setting);

  platform::Mutex mutex_;
  std::condition_variable changed_;
  std::deque<TimerSetting> settings_ ATELION_GUARDED_BY(mutex_);
};

// Called by SetTimer on the setting thread; tells the watch, if there is one.
void note_timer_set(const TimerSetting& setting);

}  // namespace platform::win
