// A person who closes each sync dialog that comes up once its run is over: from the
// moment `ready(n)` holds for the n-th dialog (counted from 0) Close is clicked every
// few milliseconds until the dialog is gone. A Close during the run is ignored by the
// dialog, the first one after it ends the dialog. `ready` runs on the closer's own
// thread, so it may only look at files. A dialog still open after kSyncCloserWait is
// closed anyway, so that a run that never gets ready fails its test instead of hanging
// it. Test-only code.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "client/upload/sync_resources.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/messages.h"

namespace upload::testing {

// The longest the closer waits for its dialogs to get ready.
inline constexpr auto kSyncCloserWait = std::chrono::seconds(60);

class CSyncDialogCloser {
 public:
  CSyncDialogCloser(platform::ui::ScriptedUser& user, std::function<bool(int)> ready)
      : m_ready(std::move(ready)) {
    user.on_dialog(IDD_SYNC, [this](const platform::ui::DialogShown& shown) {
      m_index = m_shown++;
      m_hwnd = shown.hwnd;
    });
    m_thread = std::thread([this] { Run(); });
  }
  ~CSyncDialogCloser() {
    m_quit = true;
    m_thread.join();
  }
  CSyncDialogCloser(const CSyncDialogCloser&) = delete;
  CSyncDialogCloser& operator=(const CSyncDialogCloser&) = delete;

  int Shown() const { return m_shown; }

 private:
  void Run() {
    const auto deadline = std::chrono::steady_clock::now() + kSyncCloserWait;
    while (!m_quit) {
      const platform::win::Hwnd hwnd = m_hwnd;
      if (hwnd != platform::win::kNoWindow &&
          (std::chrono::steady_clock::now() > deadline || m_ready(m_index))) {
        const platform::win::WParam click =
            platform::ui::make_command_wparam(platform::ui::IDCANCEL, platform::ui::BN_CLICKED);
        // A window that is gone takes no more clicks; the next dialog brings its own.
        if (!platform::win::post_message(hwnd, platform::win::WM_COMMAND, click, 0).ok()) {
          platform::win::Hwnd gone = hwnd;
          m_hwnd.compare_exchange_strong(gone, platform::win::kNoWindow);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  std::function<bool(int)> m_ready;
  std::atomic<platform::win::Hwnd> m_hwnd{platform::win::kNoWindow};
  std::atomic<int> m_index{0};
  std::atomic<int> m_shown{0};
  std::atomic<bool> m_quit{false};
  std::thread m_thread;
};

}  // namespace upload::testing
