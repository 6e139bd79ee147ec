/*
 * Keeps one table for the whole process, from window handle to owning thread and procedure. Every
 * access takes the same mutex and lookups return copies, so the lock is already released when
 * send_message or dispatch_message runs the procedure it found.
 */
#include "platform/win/local_windows.h"

#include <mutex>
#include <unordered_map>

#include "platform/mutex.h"

namespace platform::win::detail {
namespace {

struct Registry {
  platform::Mutex mutex;
  std::unordered_map<Hwnd, LocalWindow> windows ATELION_GUARDED_BY(mutex);
};

Registry& registry() {
  static Registry* instance = new Registry();  // outlives thread-exit clean-up at process end
  return *instance;
}

}  // namespace

void register_local_window(Hwnd hwnd, ThreadId thread, WindowProc proc) {
  auto& r = registry();
  platform::MutexLock guard(r.mutex);
  r.windows[hwnd] = LocalWindow{thread, std::make_shared<WindowProc>(std::move(proc))};
}

void unregister_local_window(Hwnd hwnd) {
  auto& r = registry();
  platform::MutexLock guard(r.mutex);
  r.windows.erase(hwnd);
}

std::optional<LocalWindow> find_local_window(Hwnd hwnd) {
  auto& r = registry();
  platform::MutexLock guard(r.mutex);
  auto found = r.windows.find(hwnd);
  if (found == r.windows.end())
    return std::nullopt;
  // The copy shares ownership of the procedure, so one that is replaced or unregistered during its
  // own call lives until the caller lets go of it.
  return found->second;
}

std::vector<Hwnd> local_windows_of(ThreadId thread) {
  auto& r = registry();
  platform::MutexLock guard(r.mutex);
  std::vector<Hwnd> out;
  for (const auto& [hwnd, window] : r.windows)
    if (window.thread == thread)
      out.push_back(hwnd);
  return out;
}

bool replace_local_proc(Hwnd hwnd, WindowProc proc) {
  auto& r = registry();
  platform::MutexLock guard(r.mutex);
  auto found = r.windows.find(hwnd);
  if (found == r.windows.end())
    return false;
  // Makes a new object instead of assigning into the old one, which a running call may still be
  // using.
  found->second.proc = std::make_shared<WindowProc>(std::move(proc));
  return true;
}

}  // namespace platform::win::detail
