/*
 * Holds the mouse capture as one variable per thread, which needs no lock, and the windows'
 * cursors in one map shared by all threads, which is touched only under its mutex.
 */
#include "platform/ui/windows/mouse_capture.h"
#include "platform/mutex.h"

#include <map>
#include <mutex>

namespace platform::ui {
namespace {

thread_local Hwnd capture = kNoWindow;
platform::Mutex cursors_mutex;
std::map<Hwnd, int> cursors ATELION_GUARDED_BY(cursors_mutex);

}  // namespace

Hwnd set_capture(Hwnd hwnd) {
  Hwnd previous = capture;
  capture = hwnd;
  return previous;
}

void release_capture() {
  capture = kNoWindow;
}

Hwnd get_capture() {
  return capture;
}

void set_window_cursor(Hwnd hwnd, int cursor_id) {
  platform::MutexLock lock(cursors_mutex);
  cursors[hwnd] = cursor_id;
}

int window_cursor(Hwnd hwnd) {
  platform::MutexLock lock(cursors_mutex);
  // find() rather than operator[], so that asking adds no entry for a window that set no cursor.
  auto found = cursors.find(hwnd);
  return found == cursors.end() ? IDC_ARROW : found->second;
}

}  // namespace platform::ui
