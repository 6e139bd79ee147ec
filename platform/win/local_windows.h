// The windows of this process: handle to owning thread and window procedure. The
// window table says who owns a window; this registry holds what cannot cross a process
// boundary, the procedure itself. Internal to the window stand-in. Thread: any.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/win/types.h"

namespace platform::win {

// A window procedure; it runs on the window's thread only.
using WindowProc = std::function<LResult(Hwnd hwnd, Uint message, WParam wparam, LParam lparam)>;

namespace detail {

struct LocalWindow {
  ThreadId thread = 0;
  std::shared_ptr<WindowProc> proc;
};

void register_local_window(Hwnd hwnd, ThreadId thread, WindowProc proc);
void unregister_local_window(Hwnd hwnd);
std::optional<LocalWindow> find_local_window(Hwnd hwnd);
std::vector<Hwnd> local_windows_of(ThreadId thread);
// Replaces the procedure (subclassing); false when the window is not in this process.
bool replace_local_proc(Hwnd hwnd, WindowProc proc);

}  // namespace detail
}  // namespace platform::win
