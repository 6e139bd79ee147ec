// The wait cursor (MFC's CWaitCursor): the hourglass while a long call blocks the UI
// thread. There is no mouse pointer here, so the cursor is a process-wide count of the
// holders alive; it is the arrow again when the last one goes. Tests read whether it is
// up and how often it came up.
// Thread: any (the count is atomic); a holder ends on the thread that made it.
#pragma once

#include <cstdint>

namespace platform::ui {

class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// True while at least one WaitCursor lives.
bool wait_cursor_shown();
// How many times the cursor changed from the arrow to the hourglass in this process.
std::uint64_t wait_cursor_show_count();

}  // namespace platform::ui
