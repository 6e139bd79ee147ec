#include "client/app/client_restart.h"

#include <stdlib.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/app/shell_open.h"
#include "platform/mutex.h"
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

bool RestartClient(CAtelionApp& app, const std::string& strArguments) {
  // The new process alone hears which window it replaces: this one's environment stays
  // as it is, since other threads (the browser engine's) may read it meanwhile.
  const std::vector<std::string> environment = {std::string(kReplacedWindowVariable) + "=" +
                                                std::to_string(app.m_hMainWnd)};
  // A program that cannot start leaves the user with this client, told why.
  if (!ShellOpenOrTell(
          {"open", app.m_exeFilePath.native(), strArguments, "", platform::shell::kShowNormal},
          app.m_hMainWnd, kRestartFailedFormat, environment))
    return false;
  if (app.m_hMainWnd != win::kNoWindow)
    // A window gone meanwhile has no use for the message.
    (void)win::post_message(app.m_hMainWnd, win::WM_CLOSE, 0, 0);
  return true;
}

bool WaitForReplacedWindow() {
  const char* value = std::getenv(kReplacedWindowVariable);
  if (!value)
    return true;
  const auto window = static_cast<win::Hwnd>(std::strtoul(value, nullptr, 10));
  // Before the browser engine starts, when no other thread reads the environment: the
  // programs this client starts later replace no window.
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
