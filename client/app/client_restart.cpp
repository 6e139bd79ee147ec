#include "client/app/client_restart.h"

#include <stdlib.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "client/app/atelion_app.h"
#include "platform/mutex.h"
#include "platform/shell/shell.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace win = platform::win;

namespace {

platform::Mutex g_waitHookMutex;
std::function<void()> g_waitHook ATELION_GUARDED_BY(g_waitHookMutex);

void ReportStillThere() {
  std::function<void()> hook;
  {
    platform::MutexLock lock(g_waitHookMutex);
    hook = g_waitHook;
  }
  if (hook)
    hook();
}

}  // namespace

void SetReplacedWindowWaitHook(std::function<void()> hook) {
  platform::MutexLock lock(g_waitHookMutex);
  g_waitHook = std::move(hook);
}

void RestartClient(CAtelionApp& app, const std::string& strArguments) {
  // The shell starts the program with this process's environment.
  ::setenv(kReplacedWindowVariable, std::to_string(app.m_hMainWnd).c_str(), 1);
  // The shell itself tells the user when the program cannot start.
  (void)platform::shell::shell_execute(
      {"open", app.m_exeFilePath.native(), strArguments, "", platform::shell::kShowNormal});
  ::unsetenv(kReplacedWindowVariable);
  if (app.m_hMainWnd != win::kNoWindow)
    // A window gone meanwhile has no use for the message.
    (void)win::post_message(app.m_hMainWnd, win::WM_CLOSE, 0, 0);
}

bool WaitForReplacedWindow() {
  const char* value = std::getenv(kReplacedWindowVariable);
  if (!value)
    return true;
  const auto window = static_cast<win::Hwnd>(std::strtoul(value, nullptr, 10));
  ::unsetenv(kReplacedWindowVariable);
  if (window == win::kNoWindow)
    return true;
  const auto deadline = std::chrono::steady_clock::now() + kReplacedWindowWaitMs;
  while (win::is_window(window) && win::get_class_name(window) == kMainFrameClassName) {
    ReportStillThere();
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(kReplacedWindowPollMs);
  }
  return true;
}
