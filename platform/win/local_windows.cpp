#include "platform/win/local_windows.h"

#include <mutex>
#include <unordered_map>

namespace platform::win::detail {
namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<Hwnd, LocalWindow> windows;
};

Registry& registry() {
  static Registry* instance = new Registry();  // outlives thread-exit clean-up at process end
  return *instance;
}

}  // namespace

void register_local_window(Hwnd hwnd, ThreadId thread, WindowProc proc) {
  auto& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  r.windows[hwnd] = LocalWindow{thread, std::make_shared<WindowProc>(std::move(proc))};
}

void unregister_local_window(Hwnd hwnd) {
  auto& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  r.windows.erase(hwnd);
}

std::optional<LocalWindow> find_local_window(Hwnd hwnd) {
  auto& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  auto found = r.windows.find(hwnd);
  if (found == r.windows.end())
    return std::nullopt;
  return found->second;
}

std::vector<Hwnd> local_windows_of(ThreadId thread) {
  auto& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  std::vector<Hwnd> out;
  for (const auto& [hwnd, window] : r.windows)
    if (window.thread == thread)
      out.push_back(hwnd);
  return out;
}

bool replace_local_proc(Hwnd hwnd, WindowProc proc) {
  auto& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  auto found = r.windows.find(hwnd);
  if (found == r.windows.end())
    return false;
  found->second.proc = std::make_shared<WindowProc>(std::move(proc));
  return true;
}

}  // namespace platform::win::detail
